/*
 * Helpers for widget tests. They find widgets by object or accessible name, send clicks and keys
 * each followed by an event-loop pass, and provide a Stage window that stacks views over the theme
 * background. render shows a window in either appearance and feeds the checks: writeScreenshots
 * renders each look, then runs cutTexts (texts that need more room than they get, or that lie
 * outside what clips them) and foreignPalettes. The focus helpers press Tab round a window and
 * compare renders taken before and after each stop takes the focus, counting pixels whose contrast
 * is at least 3:1.
 */
#include "ViewTestSupport.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>

#include "OrvaneFeatures/DesignSystem/Views/ApplicationLook.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"

namespace orvane::viewtest {

// findChildren searches recursively but skips the root itself, hence the separate check on root. A
// null root gives an empty list.
QList<QWidget*> findAll(QWidget* root, const QString& name) {
  QList<QWidget*> found;
  if (!root) return found;
  if (root->objectName() == name) found << root;
  found << root->findChildren<QWidget*>(name);
  return found;
}

// root must be non-null, since its accessible name is read first. Zero matches, or more than one,
// fail the test and return nullptr.
QWidget* findByAccessibleName(QWidget* root, const QString& name) {
  QList<QWidget*> found;
  if (root->accessibleName() == name) found << root;
  for (auto* child : root->findChildren<QWidget*>()) {
    if (child->accessibleName() == name) found << child;
  }
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " widgets announced as \"" << name.toStdString() << "\"";
    return nullptr;
  }
  return found.front();
}

// A null widget counts as not shown.
bool shown(QWidget* widget) { return widget != nullptr && widget->isVisibleTo(widget->window()); }

QStringList objectNames(QWidget* root) {
  QStringList names;
  for (auto* child : root->findChildren<QWidget*>()) {
    // Nameless widgets and Qt's internal children, whose names start with "qt_", are left out.
    if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))) {
      names << child->objectName();
    }
  }
  // Sorted, so a comparison does not depend on the order in which children were created.
  names.sort();
  return names;
}

void click(QWidget* widget) {
  // ASSERT_NE returns from this void function on failure, so no click goes to a null widget.
  ASSERT_NE(widget, nullptr);
  clickAt(widget, widget->rect().center());
}

void clickAt(QWidget* widget, QPoint position) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, position);
  // Lets the slots and posted work that the click triggered run before the test inspects the
  // result.
  QApplication::processEvents();
}

void typeText(QWidget* widget, const QString& text) {
  ASSERT_NE(widget, nullptr);
  // Key events that carry their text, one per character: QTest's own
  // typing knows Latin-1 only, and Chinese arrives as text anyway.
  for (const auto& character : text) {
    const QString one(character);
    // An ASCII character gets its key code from QKeySequence ("a" gives Qt::Key_A). Any other
    // character gets Key_unknown and relies on the event's text alone.
    const int key = character.unicode() < 0x80 ? QKeySequence(one)[0].key() : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, one);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, one);
    // sendEvent delivers synchronously, so each press and release is handled before the next
    // character.
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
  QApplication::processEvents();
}

void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  ASSERT_NE(widget, nullptr);
  QTest::keyClick(widget, key, modifiers);
  QApplication::processEvents();
}

// The layout is parented to the stage, which therefore owns it.
Stage::Stage(int width, int margin, int spacing) : stack_(new QVBoxLayout(this)), width_(width) {
  stack_->setContentsMargins(margin, margin, margin, margin);
  stack_->setSpacing(spacing);
  // With no size constraint, layOut alone decides the window's size instead of the layout imposing
  // one.
  stack_->setSizeConstraint(QLayout::SetNoConstraint);
  setAppearance(Appearance::light);
}

void Stage::addView(QWidget* view) {
  // Views stack at the top; what height is left over stays below them.
  if (stack_->count() > 0) delete stack_->takeAt(stack_->count() - 1);
  stack_->addWidget(view);
  stack_->addStretch(1);
}

void Stage::setAppearance(Appearance appearance) {
  installApplicationLook(appearance);
  QApplication::processEvents();
}

void Stage::layOut() {
  if (!isVisible()) show();
  // Activated before measuring, so the hints reflect the current contents.
  stack_->activate();
  // A wrapping label makes hasHeightForWidth true, so the height is measured at width_ (520 by
  // default) instead of at the hint's own width.
  const int height = stack_->hasHeightForWidth() ? stack_->totalHeightForWidth(width_)
                                                 : stack_->totalSizeHint().height();
  resize(width_, std::max(height, stack_->totalMinimumSize().height()));
  // Activated again, so the children are placed at the size just set.
  stack_->activate();
  QApplication::processEvents();
}

void Stage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), qColor(Theme::background, appearance(this)));
}

void settleLayouts() {
  // A fixed count of eight covers layouts nested up to eight levels deep.
  for (int level = 0; level < 8; ++level) QApplication::processEvents();
}

QImage render(QWidget* window, Appearance look, double scale) {
  // A Stage sizes itself to its content; any other window keeps its size and only has its layouts
  // settled.
  if (auto* stage = dynamic_cast<Stage*>(window)) {
    stage->setAppearance(look);
    stage->layOut();
  } else {
    installApplicationLook(look);
    if (!window->isVisible()) window->show();
    settleLayouts();
  }
  // A 520×300 window at scale 2.0 gives a 1040×600 image. The device pixel ratio makes the widget
  // draw in points, so it fills the image.
  QImage image((QSizeF(window->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // Pre-filling means areas the widget leaves unpainted show the theme background instead of
  // transparent pixels.
  image.fill(qColor(Theme::background, look));
  window->render(&image);
  return image;
}

namespace {

// A widget as a failure message names it: its class, its identifier or the
// nearest named ancestor's, and its text.
QString describe(const QWidget* widget, const QString& text) {
  QString where = widget->objectName();
  // Walks up only while nothing is found, so the widget's own name wins over any ancestor's. With
  // no name anywhere, `where` stays empty.
  for (const QWidget* up = widget->parentWidget(); where.isEmpty() && up; up = up->parentWidget()) {
    if (!up->objectName().isEmpty()) where = QStringLiteral("in ") + up->objectName();
  }
  // A nameless QLabel reading Save inside a widget named header gives: QLabel in header "Save".
  return QString::fromUtf8(widget->metaObject()->className()) + QLatin1Char(' ') + where +
         QStringLiteral(" \"") + text + QLatin1Char('"');
}

// Whether all of `area` (in `widget`'s coordinates) can be seen in `window`:
// every ancestor up to the window cuts what lies outside it, except that a
// scroll area brings into view what lies beyond its viewport in a direction
// in which it scrolls (then only the viewport itself has to be in sight).
bool canBeSeen(const QWidget* widget, const QRect& area, const QWidget* window) {
  // Both rectangles are in window coordinates: wanted is what must be visible, and seen is what
  // survives the clipping so far.
  QRect wanted = area.translated(widget->mapTo(window, QPoint(0, 0)));
  QRect seen = wanted;
  for (const QWidget* child = widget; child != window; child = child->parentWidget()) {
    const QWidget* parent = child->parentWidget();
    if (!parent) break;
    const QRect bounds(parent->mapTo(window, QPoint(0, 0)), parent->size());
    if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        scroll && scroll->viewport() == parent) {
      // If an ancestor inside the scrolled content already cut the area, scrolling cannot bring
      // that part back.
      if (seen != wanted) return false;
      // In a direction the area scrolls, the demand shrinks to the viewport's own span. A label
      // 400 px below the fold of a vertically scrolling area passes as long as its viewport is in
      // sight.
      if (scroll->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        wanted.setLeft(bounds.left());
        wanted.setRight(bounds.right());
      }
      if (scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
        wanted.setTop(bounds.top());
        wanted.setBottom(bounds.bottom());
      }
      seen = wanted;
    }
    seen &= bounds;
  }
  seen &= window->rect();
  // Any clipping leaves seen smaller than wanted.
  return seen == wanted;
}

// The room a label gives its text: inside its frame, margin and indent.
QRect textRoom(const QLabel* label) {
  const int margin = label->margin();
  QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
  // QLabel's default indent is negative and adds nothing here. A left-aligned label with indent 6
  // loses 6 px on its left.
  if (const int indent = label->indent(); indent > 0) {
    const Qt::Alignment align =
        QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

// The size a label's text takes when laid out `width` wide (a text that does
// not wrap takes its own width whatever `width` is).
QSize textSize(const QLabel* label, int width) {
  // An AutoText label counts as rich when its text looks like markup.
  const bool rich = label->textFormat() == Qt::RichText ||
                    (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
  if (rich) {
    QTextDocument document;
    document.setDefaultFont(label->font());
    // Zero margin, because room already excludes the label's own margins.
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    if (label->wordWrap()) document.setTextWidth(width);
    // idealWidth is the width the laid-out text really uses. Rounding up means a fractional size
    // is never reported too small.
    return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
  }
  int flags = Qt::TextExpandTabs;
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  // The very tall rectangle leaves the height unbounded, so only the width limits wrapping. The
  // width is kept at least 1.
  return QFontMetrics(label->font())
      .boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 4), flags, label->text())
      .size();
}

void checkLabel(const QLabel* label, const QWidget* window, QStringList& faults) {
  if (label->text().isEmpty()) return;
  const QRect room = textRoom(label);
  // Measured at the room's width: a wrapping label reports the height it needs, and a non-wrapping
  // one its natural width.
  const QSize needed = textSize(label, room.width());
  const QString what = describe(label, label->text());
  // Only the first fault per label is reported, in this order: width, height, then position. Text
  // needing 130 px in a 120 px room reads "needs 130 wide, has 120".
  if (needed.width() > room.width()) {
    faults << QStringLiteral("%1 needs %2 wide, has %3")
                  .arg(what)
                  .arg(needed.width())
                  .arg(room.width());
  } else if (needed.height() > room.height()) {
    faults << QStringLiteral("%1 needs %2 high, has %3")
                  .arg(what)
                  .arg(needed.height())
                  .arg(room.height());
  } else {
    // The text is placed where the label's alignment puts it within the room, and only that
    // rectangle must be visible.
    const QRect text =
        QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, room);
    if (!canBeSeen(label, text, window)) faults << what + QStringLiteral(" lies partly outside");
  }
}

// Buttons that draw a title of their own measure it in their size hint;
// tiles, segments, rows and buttons that shorten their own titles with an
// ellipsis are only checked for being in sight.
void checkButton(const QAbstractButton* button, const QWidget* window, QStringList& faults) {
  QString title = button->text();
  const auto* themed = qobject_cast<const ThemeButton*>(button);
  // A ThemeButton's title is read from its accessible name, not from text().
  if (themed) title = button->accessibleName();
  // The class name is compared exactly, so subclasses of QPushButton count as unmeasured and get
  // only the visibility check.
  const bool measured = (themed && themed->titleElision() == Qt::ElideNone) ||
                        qobject_cast<const QCheckBox*>(button) ||
                        qobject_cast<const QRadioButton*>(button) ||
                        qobject_cast<const QToolButton*>(button) ||
                        QByteArray(button->metaObject()->className()) == "QPushButton";
  const QString what = describe(button, title);
  // An empty title skips the width check.
  if (measured && !title.isEmpty() && button->sizeHint().width() > button->width()) {
    faults << QStringLiteral("%1 needs %2 wide, has %3")
                  .arg(what)
                  .arg(button->sizeHint().width())
                  .arg(button->width());
  } else if (!canBeSeen(button, button->rect(), window)) {
    faults << what + QStringLiteral(" lies partly outside");
  }
}

// A menu is as wide as its widest item, or its screen: an item wider than
// the screen is cut at the screen's edge.
void checkMenu(const QMenu* menu, QStringList& faults) {
  const QScreen* screen = menu->screen();
  // With no screen, or a menu fully inside the screen's available area, nothing is reported.
  if (screen == nullptr || screen->availableGeometry().contains(menu->geometry())) return;
  QString widest;
  for (const QAction* action : menu->actions()) {
    // The item with the most characters names the menu in the message.
    if (action->text().size() > widest.size()) widest = action->text();
  }
  faults << describe(menu, widest) + QStringLiteral(" lies partly off its screen");
}

}  // namespace

QStringList cutTexts(QWidget* window) {
  QStringList faults;
  // The menu check runs only when the window itself is a QMenu.
  if (const auto* menu = qobject_cast<const QMenu*>(window)) checkMenu(menu, faults);
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  // findChildren leaves out the window itself, so it is prepended to be checked too.
  widgets.prepend(window);
  for (const QWidget* widget : widgets) {
    // A dialog or popup of the window is a window of its own, checked apart.
    if (widget != window && (!widget->isVisibleTo(window) || widget->window() != window->window()))
      continue;
    // A widget with no area shows no text to cut.
    if (widget->width() <= 0 || widget->height() <= 0) continue;
    // A widget that is neither a label nor a button is not checked.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      checkLabel(label, window, faults);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      checkButton(button, window, faults);
    }
  }
  return faults;
}

QStringList foreignPalettes(QWidget* window, Appearance look) {
  const QPalette theme = themePalette(look);
  const QPalette::ColorRole roles[] = {QPalette::Window, QPalette::Base, QPalette::Button,
                                       QPalette::Highlight, QPalette::HighlightedText};
  const auto differs = [&](const QPalette& palette) {
    QStringList names;
    for (const auto role : roles) {
      // Only the Active colour group is compared.
      if (palette.color(QPalette::Active, role) != theme.color(QPalette::Active, role)) {
        // Roles are named by their Qt enum number: a wrong Window and Highlight reads "roles
        // 10,12".
        names << QString::number(static_cast<int>(role));
      }
    }
    return names;
  };
  QStringList faults;
  // The application's palette is checked once, apart from any widget.
  if (const auto roles = differs(QApplication::palette()); !roles.isEmpty()) {
    faults << QStringLiteral("the application's palette (roles %1)").arg(roles.join(u','));
  }
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (const QWidget* widget : widgets) {
    if (widget != window && (!widget->isVisibleTo(window) || widget->window() != window->window()))
      continue;
    if (const auto roles = differs(widget->palette()); !roles.isEmpty()) {
      faults << QStringLiteral("%1 (roles %2)").arg(describe(widget, QString()), roles.join(u','));
    }
  }
  return faults;
}

QStringList writeScreenshots(QWidget* window, const QString& name) {
  // ORVANE_SCREENSHOT_DIR comes from the build. mkpath creates missing directories and does
  // nothing when they already exist.
  const QString directory = QStringLiteral(ORVANE_SCREENSHOT_DIR);
  QDir().mkpath(directory);
  QStringList paths;
  // Each look is rendered before its checks, so cutTexts and foreignPalettes see the window in
  // that look. Light comes last and stays in effect.
  for (const auto look : {Appearance::dark, Appearance::light}) {
    const QString suffix =
        look == Appearance::light ? QStringLiteral("-light") : QStringLiteral("-dark");
    const QImage image = render(window, look, 2.0);
    const QString path = directory + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
    // A failed save fails the test, but the path is still returned.
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    paths << path;
    for (const auto& fault : cutTexts(window)) {
      ADD_FAILURE() << (name + suffix).toStdString() << ": cut text: " << fault.toStdString();
    }
    for (const auto& fault : foreignPalettes(window, look)) {
      ADD_FAILURE() << (name + suffix).toStdString()
                    << ": not the application's palette: " << fault.toStdString();
    }
  }
  return paths;
}

QColor pixel(const QImage& image, double x, double y, double scale) {
  // Truncates: the point (10.7, 4.2) at scale 2 reads pixel (21, 8).
  return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

double contrast(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& color) {
    auto channel = [](double value) {
      // Turns a gamma-encoded channel from 0 to 1 into linear light before weighting.
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
  };
  const double first = luminance(a) + 0.05;
  const double second = luminance(b) + 0.05;
  // Ordered so the ratio is at least 1 whichever colour is lighter; alpha is ignored. White
  // against black gives 1.05 / 0.05 = 21.
  return std::max(first, second) / std::min(first, second);
}

double menuMarkContrast(QMenu* menu, QAction* item, const QImage& image) {
  const QStyle* style = menu->style();
  const int markWidth = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, menu);
  // Fusion draws a frame of one pixel where it reports none.
  const int frame = std::max(1, style->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, menu));
  const QRect row = menu->actionGeometry(item);
  // The mark's place is the row's first markWidth columns, kept inside the frame and the image.
  const QRect mark = QRect(row.topLeft(), QSize(markWidth, row.height())) &
                     menu->rect().adjusted(frame, frame, -frame, -frame) & image.rect();
  // Background is sampled 2 × frame px in from the row's right end, at mid-height (2 px for a 1 px
  // frame).
  const QColor background = image.pixelColor(row.right() - 2 * frame, row.center().y());
  // Starts at 1, meaning no contrast; an empty mark area leaves it there.
  double strongest = 1.0;
  for (int y = mark.top(); y <= mark.bottom(); ++y) {
    for (int x = mark.left(); x <= mark.right(); ++x) {
      strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
    }
  }
  return strongest;
}

int focusMarkPixels(QWidget* window, QWidget* control, Appearance look, QRect area) {
  // The focus goes to the window first, so the "before" render shows the control unmarked.
  window->setFocus(Qt::OtherFocusReason);
  const QImage before = render(window, look);
  control->setFocus(Qt::TabFocusReason);
  const QImage after = render(window, look);
  // By default the area is the control's rectangle in window coordinates.
  if (area.isEmpty()) area = QRect(control->mapTo(window, QPoint(0, 0)), control->size());
  int count = 0;
  const QRect inside = area & before.rect() & after.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // The comparison adds 0 or 1 per pixel.
      count += contrast(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0;
    }
  }
  return count;
}

std::vector<QWidget*> tabStops(const std::function<void(QWidget*)>& atEach) {
  std::vector<QWidget*> stops;
  for (;;) {
    QWidget* from = QApplication::focusWidget();
    if (from == nullptr) {
      ADD_FAILURE() << "no widget has the focus";
      break;
    }
    pressKey(from, Qt::Key_Tab);
    settleLayouts();
    QWidget* focused = QApplication::focusWidget();
    // The walk ends when focus is lost or the first stop returns. A cycle that never revisits the
    // first stop ends at the 100-stop guard instead.
    if (focused == nullptr || (!stops.empty() && focused == stops.front())) break;
    if (stops.size() == 100) {
      ADD_FAILURE() << "Tab never comes round";
      break;
    }
    stops.push_back(focused);
    if (atEach) atEach(focused);
  }
  return stops;
}

void expectFocusMarked(QWidget* window, const std::vector<QWidget*>& stops) {
  constexpr int kKnobOutline = 4 * 18;
  for (const auto look : {Appearance::light, Appearance::dark}) {
    for (QWidget* stop : stops) {
      // Scrolled into view first, so that only the mark differs.
      stop->setFocus(Qt::TabFocusReason);
      settleLayouts();
      // The threshold is min((w + h) / 2, 72). A 200×30 button needs more than 72 pixels; a 20×20
      // check box needs more than 20.
      EXPECT_GT(focusMarkPixels(window, stop, look),
                std::min((stop->width() + stop->height()) / 2, kKnobOutline))
          << stop->metaObject()->className() << " " << stop->accessibleName().toStdString()
          << (look == Appearance::dark ? ", dark" : ", light");
    }
  }
  // A last render restores the light look after the dark pass.
  render(window, Appearance::light);
}

std::vector<QWidget*> expectEveryTabStopMarked(QWidget* window) {
  // The window must be active so that Tab reaches it and moves the keyboard focus.
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  window->setFocus(Qt::OtherFocusReason);
  const std::vector<QWidget*> stops = tabStops([](QWidget* focused) {
    // A scroll area taking the focus fails the test, naming its class.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(focused), nullptr)
        << focused->metaObject()->className() << " takes the focus";
  });
  EXPECT_FALSE(stops.empty());
  expectFocusMarked(window, stops);
  return stops;
}

bool readsAfter(const QRect& previous, const QRect& next) {
  // Rows overlap vertically. With a previous rect at y 10–30, a next rect at y 20–40 counts as the
  // same row and must start further right; one at y 35 must merely lie below.
  const bool sameRow = next.top() <= previous.bottom() && previous.top() <= next.bottom();
  return sameRow ? next.left() > previous.left() : next.top() > previous.bottom();
}

}  // namespace orvane::viewtest
