#pragma once

// What every widget test uses: finding widgets by their identifiers,
// clicking and typing, a stage window with the theme's background, and
// screenshots in the light and the dark palette.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "OrvaneFeatures/DesignSystem/Theme.hpp"

class QAction;
class QMenu;
class QVBoxLayout;

// Readable failure messages for Qt values.
inline void PrintTo(const QColor& color, std::ostream* out) {
  *out << color.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace orvane::viewtest {

// Every widget under `root` (root included) whose objectName is `name`.
QList<QWidget*> findAll(QWidget* root, const QString& name);

// The one widget under `root` named `name`, cast to T. Fails the running test
// and returns nullptr when there is none, several, or it is not a T.
template <class T = QWidget>
T* find(QWidget* root, const QString& name) {
  const auto found = findAll(root, name);
  if (found.size() != 1) {
    ADD_FAILURE() << found.size() << " widgets named \"" << name.toStdString() << "\"";
    return nullptr;
  }
  auto* typed = qobject_cast<T*>(found.front());
  if (!typed)
    ADD_FAILURE() << "\"" << name.toStdString() << "\" is a "
                  << found.front()->metaObject()->className();
  return typed;
}

// The one widget under `root` whose accessible name is `name`, or nullptr
// (with a failure) when there is none or several.
QWidget* findByAccessibleName(QWidget* root, const QString& name);

// Whether a user could see `widget` once its window shows: it and every
// ancestor up to the window are not hidden.
bool shown(QWidget* widget);

// Every objectName under `root`, sorted: what a screen offers a test.
QStringList objectNames(QWidget* root);

// A left click at the widget's centre (or at `position`), delivered like a
// user's; a disabled widget ignores it as it would a real one.
void click(QWidget* widget);
void clickAt(QWidget* widget, QPoint position);
// Typing into `widget`: one key event per character, carrying its text
// (Chinese included).
void typeText(QWidget* widget, const QString& text);
void pressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A top-level window for a view under test: the theme's page background,
// a margin, and the views stacked in it. Shown offscreen on first use.
class Stage : public QWidget {
 public:
  explicit Stage(int width = 520, int margin = 20, int spacing = 16);

  // Adds a view to the stack and returns it.
  template <class T>
  T* add(T* view) {
    addView(view);
    return view;
  }
  void addView(QWidget* view);
  QVBoxLayout* stack() const { return stack_; }

  // Switches the whole window to the theme's light or dark palette.
  void setAppearance(Appearance appearance);
  // Shows the window and lays it out at its width and its content's height.
  void layOut();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* stack_;
  int width_;
};

// Lets the layouts take the sizes their widgets now ask for: each level of
// nested layouts hears of a size that changed below it in an event of its
// own, posted for the next turn of the event loop, so that a window shows
// what a user sees only after as many turns as it has levels.
void settleLayouts();

// Shows `window` in the given appearance (the application's look switched
// to it, as the program does), its layouts settled, and returns what it
// draws, at `scale` device pixels per point.
QImage render(QWidget* window, Appearance appearance, double scale = 1.0);

// What a user would find cut in `window` as it is laid out now, one line per
// text: a label or a button whose text needs more width or height than its
// widget gives it, or that lies partly outside what encloses it (a window, a
// card, a scroll area that cannot scroll that way), or a menu partly off its
// screen (one as wide as the screen cuts its items at the edge). A text cut
// with an ellipsis fits its room and passes: that is how the design shortens
// a text.
QStringList cutTexts(QWidget* window);

// Widgets under `window` (itself included) that are not drawn with the
// application's palette in `appearance`: a wrong window, base, button or
// highlight colour, as a desktop's own palette would give them.
QStringList foreignPalettes(QWidget* window, Appearance appearance);

// Writes `window` as <ORVANE_SCREENSHOT_DIR>/<name>-light.png and
// <name>-dark.png (at twice the size, so that a reviewer sees details) and
// returns the two paths. The window is left in the light appearance. In
// each appearance it fails the running test for every cut text and foreign
// palette.
QStringList writeScreenshots(QWidget* window, const QString& name);

// The colour of one pixel of `image` at point (x, y), for images rendered at
// `scale`.
QColor pixel(const QImage& image, double x, double y, double scale = 1.0);

// Whether two colours differ by at most `tolerance` in every component.
bool near(const QColor& a, const QColor& b, int tolerance = 3);

// The luminance contrast of two opaque colours, 1 to 21.
double contrast(const QColor& a, const QColor& b);

// How well the icon or check mark at the start of `item`'s row stands out in
// `image`, a render of `menu` at scale 1: the highest contrast of a pixel in
// the mark's place (before the text, inside the menu's frame) against the
// row's far end. About 1 where the row has no mark.
double menuMarkContrast(QMenu* menu, QAction* item, const QImage& image);

// How many pixels of `control` (or of `area`, in `window`'s points) its
// focus mark changes with a contrast of at least 3:1, as a focus mark must
// to be seen: `window` drawn in `look` with the focus on itself, then on
// `control` as Tab brings it there. The user must have pressed Tab in the
// window before (only the keyboard's focus is marked); the focus is left on
// `control`.
int focusMarkPixels(QWidget* window, QWidget* control, Appearance look, QRect area = {});

// The stops of Tab from where the focus is now: Tab pressed as a user does,
// once at a time, until the first stop comes round again (failing the
// running test after 100). `atEach` sees each stop while it has the focus,
// once the layouts have settled.
std::vector<QWidget*> tabStops(const std::function<void(QWidget*)>& atEach = {});

// Fails the running test for each of `stops` whose focus mark in `window`
// (focusMarkPixels) is shorter than a quarter of the stop's outline, or
// than the outline of a slider's knob, in either appearance: a control the
// style marks with a faint tint, or not at all, has next to none. Leaves the window in
// the light appearance.
void expectFocusMarked(QWidget* window, const std::vector<QWidget*>& stops);

// Tab pressed round `window` (made active, from the focus on the window
// itself): fails the running test for each stop that is no control (a
// scroll area, on which the focus shows nowhere) or whose mark is not seen
// (expectFocusMarked). The stops, in their order.
std::vector<QWidget*> expectEveryTabStopMarked(QWidget* window);

// Whether `next` comes after `previous` in reading order: in the same row
// (the two overlap from top to bottom) further right, or in a row below.
bool readsAfter(const QRect& previous, const QRect& next);

}  // namespace orvane::viewtest
