/*
 * Builds the key tester page once and keeps it in step with the store. The constructor makes every
 * widget, hands ScreenTask the feature's task, and has the store call `render` on each change.
 * `render` turns the state into a KeyTestPresentation and compares it with the one shown last, so
 * only the parts that differ are rewritten. The log uses a pool of logLimit rows built up front,
 * which are only filled, shown and hidden. Buttons reach the store through `send`, which drops
 * actions once the store is no longer present.
 */
#include "OrvaneFeatures/KeyTest/Views/KeyTestView.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "OrvaneFeatures/DesignSystem/Views/Card.hpp"
#include "OrvaneFeatures/DesignSystem/Views/CardBackground.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Divider.hpp"
#include "OrvaneFeatures/DesignSystem/Views/IconTile.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Note.hpp"
#include "OrvaneFeatures/DesignSystem/Views/OneLineLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/QtText.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/SymbolView.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeButton.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeColors.hpp"
#include "OrvaneFeatures/DesignSystem/Views/ThemeLabel.hpp"
#include "OrvaneFeatures/DesignSystem/Views/Typography.hpp"
#include "OrvaneFeatures/KeyTest/KeyboardCanvasModel.hpp"
#include "OrvaneFeatures/KeyTest/Views/KeyboardCanvas.hpp"
#include "OrvaneFeatures/Support/Qt/ScreenTask.hpp"

namespace orvane {
namespace {

using KTF = KeyTestFeature;

// The access prompt's texts. On Linux the permission is the packaged udev
// rule, so the texts name it instead of a settings pane.
constexpr const char* kPromptTitle = "需要 udev 规则授权";
constexpr const char* kPromptDetail =
    "读取键盘按键报文需要 udev 规则 70-orvane-ruzezuv.rules 允许当前用户读写键盘：装到 "
    "/etc/udev/rules.d/ 并重新插拔键盘后，点“请求权限”重新检查。";
constexpr const char* kShowRule = "查看 udev 规则";
constexpr const char* kSuppressTip =
    "测试期间按键不会触发本应用的快捷键（如 Ctrl+Q）；系统级快捷键无法屏蔽";

// The prompt's box: the warning fill in a rounded rectangle of radius 12,
// bordered inside by a hairline in the warning border colour.
class PromptFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    // Inset by half the 0.5-point pen, so the hairline stays inside the widget's rectangle.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(qColor(Theme::warningBorder, look), 0.5));
    painter.setBrush(qColor(Theme::warningSoft, look));
    painter.drawRoundedRect(box, 12, 12);
  }
};

// The colour legend: four 12-point swatches, each with its word, 12 apart.
// Drawn as one picture, which assistive technologies skip.
class Legend : public QWidget {
 public:
  explicit Legend(QWidget* parent = nullptr) : QWidget(parent) {
    // Fixed both ways: the layout gives the legend exactly its size hint, computed from the
    // caption font.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(orvane::font(TextStyle::caption));
    double width = 0;
    // For each of the four entries this adds a swatch, the word gap and the word's advance; three
    // entry gaps are added after. For example, words 24 wide give 4 × (12 + 5 + 24) + 3 × 12 =
    // 200.
    for (const auto state : kStates) {
      width += kSwatch + kWordGap + metrics.horizontalAdvance(word(state));
    }
    width += kEntryGap * (kStates.size() - 1);
    // One pixel more after rounding up keeps the last word from being clipped. The height is the
    // taller of the swatch and a caption line.
    return {static_cast<int>(std::ceil(width)) + 1,
            static_cast<int>(std::ceil(std::max<double>(kSwatch, metrics.height())))};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance look = appearance(this);
    const QFont caption = orvane::font(TextStyle::caption);
    const QFontMetricsF metrics(caption);
    painter.setFont(caption);
    double x = 0;
    // Swatches are centred on the widget's middle so they line up with the vertically centred
    // words.
    const double middle = height() / 2.0;
    for (const auto state : kStates) {
      const QRectF swatch(x, middle - kSwatch / 2, kSwatch, kSwatch);
      // Outlined swatches use the square half a point in, keeping their 1-point line inside the
      // 12-point square. Filled ones use the full square with radius 3.
      const QRectF inner = swatch.adjusted(0.5, 0.5, -0.5, -0.5);
      switch (state) {
        case KeyboardCanvasModel::KeyState::untested:
          painter.setBrush(palette().color(QPalette::Base));
          painter.setPen(QPen(qColor(Theme::border, look), 1));
          painter.drawRoundedRect(inner, 2.5, 2.5);
          break;
        case KeyboardCanvasModel::KeyState::tested:
          painter.setPen(Qt::NoPen);
          painter.setBrush(qColor(KeyboardCanvasModel::kTestedFill, look));
          painter.drawRoundedRect(swatch, 3, 3);
          break;
        case KeyboardCanvasModel::KeyState::pressed:
          painter.setPen(Qt::NoPen);
          painter.setBrush(qColor(Theme::brand, look));
          painter.drawRoundedRect(swatch, 3, 3);
          break;
        case KeyboardCanvasModel::KeyState::undetectable: {
          // These dashes are 2 drawn and 1.5 left out, shorter than a cap's 3 and 2.
          QPen dashed(qColor(ViewColor(LabelColor::secondary, 0.6), this), 1);
          dashed.setDashPattern({2.0, 1.5});
          painter.setPen(dashed);
          painter.setBrush(Qt::NoBrush);
          painter.drawRoundedRect(inner, 2.5, 2.5);
          break;
        }
      }
      x += kSwatch + kWordGap;
      const QString text = word(state);
      const double width = metrics.horizontalAdvance(text);
      painter.setPen(qColor(ViewColor::secondary(), this));
      // The text rectangle is the word's advance plus 1. Afterwards x moves past the word and the
      // entry gap to the next swatch.
      painter.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
      x += width + kEntryGap;
    }
  }

 private:
  static constexpr double kSwatch = 12;
  static constexpr double kWordGap = 5;
  static constexpr double kEntryGap = 12;
  // This order fixes the entries from left to right, and `sizeHint` sums over the same array.
  static constexpr std::array<KeyboardCanvasModel::KeyState, 4> kStates{
      KeyboardCanvasModel::KeyState::untested, KeyboardCanvasModel::KeyState::tested,
      KeyboardCanvasModel::KeyState::pressed, KeyboardCanvasModel::KeyState::undetectable};

  static QString word(KeyboardCanvasModel::KeyState state) {
    return qText(KeyboardCanvasModel::stateWord(state));
  }
};

// One counter: its value large and bold over its title.
ThemeLabel* addCounter(QHBoxLayout* row, const char* title, const char* id) {
  auto* column = new QVBoxLayout();
  column->setSpacing(1);
  column->setContentsMargins(0, 0, 0, 0);
  // Shows "0" until the constructor's first `render` sets the counter from the presentation.
  auto* value = new ThemeLabel(QStringLiteral("0"), TextStyle::title3);
  value->setTextStyle(TextStyle::title3, QFont::Bold);
  value->setObjectName(QString::fromLatin1(id));
  // The value carries its title as the accessible description, because the caption is a separate
  // label.
  value->setAccessibleDescription(qText(title));
  auto* caption = new ThemeLabel(qText(title), TextStyle::caption, ViewColor::secondary());
  column->addWidget(value);
  column->addWidget(caption);
  row->addLayout(column);
  return value;
}

// The keyboard's place on its card: the canvas held to the layout's
// proportions, at most 860 wide, centred in the width it is given (and in the
// height, when the page has less room than the proportions ask for), so that
// no band of the card stays empty on one side only.
class CanvasFrame final : public QWidget {
 public:
  static constexpr int kMaxWidth = 860;

  explicit CanvasFrame(KeyboardCanvas* canvas) : canvas_(canvas) {
    canvas_->setParent(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Capped at kMaxWidth, so a wider frame asks only for the height an 860-wide canvas needs.
    return canvas_->heightForWidth(std::min(width, kMaxWidth));
  }
  QSize sizeHint() const override { return {kMaxWidth, heightForWidth(kMaxWidth)}; }
  QSize minimumSizeHint() const override { return {160, heightForWidth(160)}; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The width is fitted first. If the height that width asks for exceeds the frame's height, the
    // width shrinks in the same ratio. A canvas 860 wide needing 300 in a frame 200 high becomes
    // 860 × 200 / 300 = 573 wide (integer division) and 200 high.
    int fittedWidth = std::min(width(), kMaxWidth);
    int fittedHeight = heightForWidth(fittedWidth);
    if (fittedHeight > height() && fittedHeight > 0) {
      fittedWidth = fittedWidth * height() / fittedHeight;
      fittedHeight = height();
    }
    // Any room left over is split evenly on both sides; integer halves can leave the extra pixel
    // at the right or bottom.
    canvas_->setGeometry((width() - fittedWidth) / 2, (height() - fittedHeight) / 2, fittedWidth,
                         fittedHeight);
  }

 private:
  KeyboardCanvas* canvas_;
};

// The log's column of key names: fixed, so that the rows stay aligned and
// nothing moves as names enter and leave the log. A name too long for it (a
// key without a name of its own is named by its usage, 0x000C/0x223) ends in
// an ellipsis; the usage's text stands whole in the next column.
constexpr int kNameColumn = 70;

QFont monospaceCaption() {
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // A fixed-pitch font at the caption's pixel size makes usage codes of equal length line up from
  // row to row.
  mono.setPixelSize(static_cast<int>(pixelSize(TextStyle::caption)));
  return mono;
}

}  // namespace

// One line of the event log, 24 high; lines at even positions lie on the
// zebra fill.
class KeyTestView::LogRow : public QWidget {
 public:
  LogRow(bool zebra, QWidget* parent) : QWidget(parent), zebra_(zebra) {
    // The fixed height keeps the visible rows evenly spaced whatever their contents.
    setFixedHeight(24);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    symbol_ = new SymbolView("arrow.down.circle.fill", 14, ViewColor::secondary(), this);
    label_ = new OneLineLabel(QString(), TextStyle::body);
    label_->setTextStyle(TextStyle::body, QFont::DemiBold);
    label_->setFixedWidth(kNameColumn);
    label_->setObjectName(QStringLiteral("keytest.log.label"));
    usage_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
    usage_->setFont(monospaceCaption());
    delta_ = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    usage_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    delta_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(symbol_);
    layout->addWidget(label_);
    layout->addWidget(usage_);
    layout->addStretch(1);
    layout->addWidget(delta_);
  }

  void display(const KeyTestPresentation::LogRow& row) {
    // A row already showing an equal entry is left alone, so unchanged lines are not rewritten on
    // every render.
    if (shown_ && *shown_ == row) return;
    shown_ = row;
    symbol_->setSymbol(row.isDown ? "arrow.down.circle.fill" : "arrow.up.circle");
    symbol_->setColor(row.isDown ? ViewColor(Theme::accent) : ViewColor::secondary());
    label_->setFullText(qText(row.label));
    usage_->setText(row.usage);
    delta_->setText(row.delta.value_or(std::string()));
    // An entry without a delta hides the label instead of leaving an empty one in the layout.
    delta_->setVisible(row.delta.has_value());
    // The accessible name joins the label, the word for down or up, and the usage, e.g. "A 按下
    // 0x0007/0x04".
    setAccessibleName(qText(row.label + " " + (row.isDown ? "按下" : "松开") + " " + row.usage));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // Rows off the zebra paint nothing, so the card shows through them.
    if (!zebra_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(Theme::subtleFill, appearance(this)));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
  }

 private:
  bool zebra_;
  // Empty until the first `display`, so the first entry is always applied.
  std::optional<KeyTestPresentation::LogRow> shown_;
  SymbolView* symbol_;
  OneLineLabel* label_;
  ThemeLabel* usage_;
  ThemeLabel* delta_;
};

KeyTestView::KeyTestView(std::shared_ptr<Store> store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  // Whether the page gets a canvas or the placeholder is decided once, here, from the state's
  // layout; `render` never rebuilds that card.
  const KTF::State& state = store_->state();
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(28, 20, 28, 20);
  page->setSpacing(16);

  // The toolbar's two items.
  toolbar_ = new QWidget(this);
  auto* tools = new QHBoxLayout(toolbar_);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(8);
  suppress_ = new ThemeButton("屏蔽本应用快捷键", ThemeButton::Style::bordered);
  suppress_->setSymbol("command");
  suppress_->setCheckable(true);
  suppress_->setObjectName(QStringLiteral("keytest.suppress"));
  suppress_->setToolTip(plainToolTip(kSuppressTip));
  reset_ = new ThemeButton("重置", ThemeButton::Style::bordered);
  reset_->setSymbol("arrow.counterclockwise");
  reset_->setObjectName(QStringLiteral("keytest.reset"));
  tools->addStretch(1);
  tools->addWidget(suppress_);
  tools->addWidget(reset_);
  page->addWidget(toolbar_);
  connect(suppress_, &QAbstractButton::clicked, this, [this](bool on) {
    send(BindingAction<KTF::State>::set(&KTF::State::suppressAppShortcuts, on));
    // The switch shows the state, whatever the click made of it.
    const QSignalBlocker blocker(suppress_);
    // The blocker keeps this `setChecked` from emitting `toggled`. `render` resets the switch the
    // same way whenever the state changes later.
    suppress_->setChecked(store_->state().suppressAppShortcuts);
  });
  connect(reset_, &QAbstractButton::clicked, this, [this] { send(KTF::ResetTapped{}); });

  // 1. The access prompt.
  prompt_ = new PromptFrame(this);
  prompt_->setObjectName(QStringLiteral("keytest.access"));
  prompt_->setAccessibleName(qText(kPromptTitle));
  {
    auto* row = new QHBoxLayout(prompt_);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new IconTile("hand.raised.fill", Theme::warning, Theme::warningSoft, 36), 0,
                   Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = new ThemeLabel(qText(kPromptTitle), TextStyle::headline);
    title->setObjectName(QStringLiteral("keytest.access.title"));
    auto* detail = new ThemeLabel(qText(kPromptDetail), TextStyle::callout, ViewColor::secondary());
    detail->setObjectName(QStringLiteral("keytest.access.detail"));
    detail->setWordWrap(true);
    // What the last request found.
    accessResult_ = new ThemeLabel(QString(), TextStyle::callout, ViewColor(Theme::warning));
    accessResult_->setObjectName(QStringLiteral("keytest.access.result"));
    accessResult_->setWordWrap(true);
    // Hidden until a presentation carries a request result; `render` shows it and sets its text.
    accessResult_->hide();
    texts->addWidget(title);
    texts->addWidget(detail);
    texts->addWidget(accessResult_);
    row->addLayout(texts, 1);
    auto* request = new ThemeButton("请求权限", ThemeButton::Style::bordered);
    request->setObjectName(QStringLiteral("keytest.requestAccess"));
    auto* settings = new ThemeButton(kShowRule, ThemeButton::Style::prominent);
    settings->setObjectName(QStringLiteral("keytest.openSettings"));
    row->addWidget(request, 0, Qt::AlignVCenter);
    row->addWidget(settings, 0, Qt::AlignVCenter);
    // Both buttons only send actions. What a request or opening the rule does is up to the
    // feature.
    connect(request, &QAbstractButton::clicked, this, [this] { send(KTF::RequestAccessTapped{}); });
    connect(settings, &QAbstractButton::clicked, this, [this] { send(KTF::OpenSettingsTapped{}); });
  }
  page->addWidget(prompt_);

  // 2. A failed capture's message.
  error_ = new Note(Note::Tone::warning, "");
  // Starts with no text; the first `render` hides it unless the state already carries an error.
  error_->setObjectName(QStringLiteral("keytest.error"));
  page->addWidget(error_);

  // 3. The status card.
  auto* status = new CardBackground(14, 12);
  {
    auto* holder = new QWidget(status);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    captureState_ =
        new SymbolLabel("未监听", "pause.circle", TextStyle::callout, ViewColor::secondary());
    captureState_->setTextStyle(TextStyle::callout, QFont::DemiBold);
    captureState_->setObjectName(QStringLiteral("keytest.state"));
    row->addWidget(captureState_, 0, Qt::AlignVCenter);
    auto* divider = new Divider(Qt::Vertical);
    divider->setFixedHeight(28);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    tested_ = addCounter(row, "已测按键", "keytest.tested");
    pressed_ = addCounter(row, "当前按下", "keytest.pressed");
    max_ = addCounter(row, "最多同时按下", "keytest.max");
    events_ = addCounter(row, "事件数", "keytest.events");
    // At least the row's spacing (more than 8) stands before the legend.
    row->addStretch(1);
    row->addWidget(new Legend(), 0, Qt::AlignVCenter);
    status->addContent(holder);
  }
  page->addWidget(status);

  // 4. The keyboard, or the placeholder of a model without a layout.
  if (state.layout) {
    keyboardCard_ = new CardBackground(14, 18);
    // The canvas starts from the current pressed and tested sets. After that, `render` passes them
    // in on every call.
    canvas_ = new KeyboardCanvas(*state.layout, state.pressed, state.tested);
    canvas_->setObjectName(QStringLiteral("keytest.canvas"));
    canvas_->setAccessibleName(qText(state.layout->name()));
    keyboardCard_->addContent(new CanvasFrame(canvas_));
  } else {
    keyboardCard_ = new CardBackground(14, 16);
    keyboardCard_->setFixedHeight(160);
    keyboardCard_->setObjectName(QStringLiteral("keytest.placeholder"));
    // The placeholder card exposes its title and subtitle as its own accessible name and
    // description.
    keyboardCard_->setAccessibleName(QStringLiteral("该型号没有键位图"));
    keyboardCard_->setAccessibleDescription(QStringLiteral("下方仍会列出收到的按键事件"));
    auto* column = keyboardCard_->contentLayout();
    column->setSpacing(6);
    column->addStretch(1);
    column->addWidget(new SymbolView("keyboard", 32, ViewColor::secondary()), 0, Qt::AlignHCenter);
    auto* title = new ThemeLabel(QStringLiteral("该型号没有键位图"), TextStyle::title3);
    title->setTextStyle(TextStyle::title3, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(new ThemeLabel(QStringLiteral("下方仍会列出收到的按键事件"),
                                     TextStyle::callout, ViewColor::secondary()),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
  }
  page->addWidget(keyboardCard_);

  // 5. The latest events and the tips, side by side.
  auto* bottom = new QHBoxLayout();
  bottom->setSpacing(16);
  auto* eventsCard = new Card("最近事件", std::string("最新在上"));
  eventsCard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  emptyLog_ = new ThemeLabel(QString(), TextStyle::body, ViewColor::secondary());
  emptyLog_->setAlignment(Qt::AlignCenter);
  emptyLog_->setMinimumHeight(60);
  emptyLog_->setObjectName(QStringLiteral("keytest.log.empty"));
  eventsCard->addBody(emptyLog_);
  logScroll_ = new QScrollArea();
  logScroll_->setObjectName(QStringLiteral("keytest.log"));
  logScroll_->setFrameShape(QFrame::NoFrame);
  logScroll_->setWidgetResizable(true);
  // Always on, so the rows keep the same width when the log grows beyond the view.
  logScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  logScroll_->setMinimumHeight(120);
  logScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // With the viewport and, below, the list not filling their backgrounds, the zebra rows lie
  // directly on the card.
  logScroll_->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  // Exactly logLimit rows are built once and hidden. `renderLog` fills the first ones and hides
  // the rest, so a presentation longer than the pool shows only its first logLimit entries.
  for (std::size_t index = 0; index < KTF::State::logLimit; ++index) {
    auto* row = new LogRow(index % 2 == 0, list);
    row->setVisible(false);
    rows->addWidget(row);
    rows_.push_back(row);
  }
  // The stretch keeps the visible rows at the top when fewer than logLimit are shown.
  rows->addStretch(1);
  logScroll_->setWidget(list);
  // setWidget makes the list paint the window's colour, a block of another
  // shade on the card: the rows lie on the card itself.
  list->setAutoFillBackground(false);
  eventsCard->addBody(logScroll_);
  bottom->addWidget(eventsCard, 1);

  auto* tipsCard = new Card("小提示");
  // The tips column keeps its 250-point width, and the events card takes all the width that
  // remains.
  tipsCard->setFixedWidth(250);
  tipsLayout_ = new QVBoxLayout();
  tipsLayout_->setSpacing(8);
  tipsLayout_->setContentsMargins(0, 0, 0, 0);
  tipsCard->bodyLayout()->addLayout(tipsLayout_);
  bottom->addWidget(tipsCard, 0, Qt::AlignTop);
  page->addLayout(bottom, 1);

  // The first callback starts the feature's Task and returns its handle, or an empty handle when
  // the store is no longer present. The second sends ViewDisappeared through `send`, which makes
  // the same check.
  task_ = new ScreenTask(
      this, [this] { return store_->isPresent() ? store_->send(KTF::Task{}) : TaskHandle{}; },
      [this] { send(KTF::ViewDisappeared{}); });
  // Every store change calls `render`. Calling it once now fills the page before anything changes.
  observation_ = store_->observe([this] { render(); });
  render();
}

KeyTestView::~KeyTestView() {
  // The observation ends first, so no `render` runs against a view that is being destroyed.
  observation_.end();
  task_->end();
}

void KeyTestView::send(KeyTestFeature::Action action) {
  // An action sent once the store is gone is dropped silently.
  if (store_->isPresent()) store_->send(std::move(action));
}

void KeyTestView::render() {
  const KTF::State& state = store_->state();
  const auto presentation = KeyTestPresentation::of(state);
  {
    const QSignalBlocker blocker(suppress_);
    // Set on every call, before the early return. The presentation holds no suppression flag, so
    // an equal presentation says nothing about it.
    suppress_->setChecked(state.suppressAppShortcuts);
  }
  // The presentation carries only the counts of pressed and tested usages, so the canvas needs the
  // sets themselves every time.
  if (canvas_) canvas_->setUsages(state.pressed, state.tested);
  // An equal presentation means every widget below already shows it.
  if (shown_ && *shown_ == presentation) return;
  // `before` is null on the first render, so every guarded block below runs once to set the
  // widgets up.
  const KeyTestPresentation* before = shown_ ? &*shown_ : nullptr;

  prompt_->setVisible(presentation.showsAccessPrompt);
  if (!before || before->accessRequestResult != presentation.accessRequestResult) {
    accessResult_->setText(presentation.accessRequestResult.value_or(std::string()));
    accessResult_->setVisible(presentation.accessRequestResult.has_value());
  }
  if (!before || before->captureError != presentation.captureError) {
    error_->setText(presentation.captureError.value_or(std::string()));
    // The note's accessible name follows its text, so an error is announced by what it says.
    error_->setAccessibleName(qText(presentation.captureError.value_or(std::string())));
    error_->setVisible(presentation.captureError.has_value());
  }
  if (!before || before->isCapturing != presentation.isCapturing) {
    captureState_->setText(presentation.isCapturing ? "正在监听" : "未监听");
    captureState_->setSymbol(presentation.isCapturing ? "dot.radiowaves.left.and.right"
                                                      : "pause.circle");
    captureState_->setColor(presentation.isCapturing ? ViewColor(Theme::success)
                                                     : ViewColor::secondary());
  }
  // Counters are plain texts and are simply set again.
  tested_->setText(presentation.testedCounter);
  pressed_->setText(presentation.pressedCounter);
  max_->setText(presentation.maxCounter);
  events_->setText(presentation.eventsCounter);
  renderLog(presentation);
  if (!before || before->tips != presentation.tips) {
    // The tips are rebuilt whole whenever the list differs. For example, a layout with a knob
    // gives three labels instead of two. The old labels are destroyed later through the event
    // loop, and each new label is appended to `tipsLayout_` after them.
    for (auto* tip : tips_) tip->deleteLater();
    tips_.clear();
    for (const auto& text : presentation.tips) {
      auto* tip = new ThemeLabel(QString(), TextStyle::caption, ViewColor::secondary());
      tip->setText(text);
      tip->setWordWrap(true);
      tipsLayout_->addWidget(tip);
      tips_.push_back(tip);
    }
  }
  // Kept for the next call's comparison and as `before` for its guarded blocks.
  shown_ = presentation;
}

void KeyTestView::renderLog(const KeyTestPresentation& presentation) {
  // Exactly one of the empty line and the scroll area shows: the line while the log is empty, the
  // list otherwise.
  emptyLog_->setVisible(presentation.emptyLog.has_value());
  logScroll_->setVisible(!presentation.emptyLog.has_value());
  if (presentation.emptyLog) emptyLog_->setText(*presentation.emptyLog);
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    const bool present = index < presentation.rows.size();
    // Rows beyond the presentation keep their last entry but are hidden.
    if (present) rows_[index]->display(presentation.rows[index]);
    rows_[index]->setVisible(present);
  }
}

}  // namespace orvane

#include "moc_KeyTestView.cpp"
