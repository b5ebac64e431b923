#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "OrvaneFeatures/Support/AlertState.hpp"

class QShowEvent;

namespace orvane {

class ThemeButton;
class ThemeLabel;

// A question asked before something that cannot be taken back (writing
// firmware, deleting, throwing edits away), in the design's look: on the page
// background, a warning tile, the title, the message and the buttons at the
// trailing edge, a destructive one filled in the danger colour. Every text is
// plain text, wrapped within the dialog's width, a name of one long word
// included; a title or message longer than the dialog has lines for gives
// up its middle for "…" and shows whole in its tooltip.
//
// A cancel button is the default (Return presses it), so that no key ever
// confirms by itself; Escape and the window's close button dismiss.
// answered(index) reports a button by its place in the list given, then the
// dialog closes; a dialog closed otherwise only finishes (rejected).
class AlertDialog : public QDialog {
  Q_OBJECT

 public:
  struct Button {
    std::string title;
    AlertButtonRole role = AlertButtonRole::none;
  };

  AlertDialog(std::string_view title, std::string_view message, std::vector<Button> buttons,
              QWidget* parent = nullptr);

  // As given, however they are shown.
  QString title() const;
  QString message() const;
  // In the order given (cancel buttons stand first on screen).
  const std::vector<ThemeButton*>& buttons() const { return buttons_; }
  // The cancel button Return presses; null without one.
  ThemeButton* defaultButton() const { return default_; }

 Q_SIGNALS:
  void answered(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeLabel* title_;
  ThemeLabel* message_;
  QString titleText_;
  QString messageText_;
  std::vector<ThemeButton*> buttons_;
  ThemeButton* default_ = nullptr;
};

// Shows the alert a feature's state holds, as a window-modal AlertDialog
// named `objectName`, for as long as the state holds it: a new alert replaces
// the shown one and none withdraws it, neither with an answer. The user's
// answer goes to `answer` once: the pressed button's action (a button without
// one, Escape or closing the window: the dismissal).
template <class ButtonAction>
class AlertPresenter {
 public:
  using Answer = std::function<void(PresentationAction<ButtonAction>)>;

  explicit AlertPresenter(QString objectName) : objectName_(std::move(objectName)) {}
  // The dialog goes with its screen: nothing answers any more.
  ~AlertPresenter() {
    if (settled_) *settled_ = true;
  }
  AlertPresenter(const AlertPresenter&) = delete;
  AlertPresenter& operator=(const AlertPresenter&) = delete;

  void present(QWidget* parent, const std::optional<AlertState<ButtonAction>>& alert,
               const Answer& answer) {
    if (alert == shown_ && (dialog_ || !alert)) return;
    shown_ = alert;
    withdraw();
    if (!alert) return;
    std::vector<AlertDialog::Button> buttons;
    for (const auto& button : alert->buttons) buttons.push_back({button.title, button.role});
    auto* dialog = new AlertDialog(alert->title, alert->message, std::move(buttons), parent);
    dialog->setObjectName(objectName_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    settled_ = std::make_shared<bool>(false);
    const auto settle = [this, settled = settled_,
                         answer](PresentationAction<ButtonAction> outcome) {
      if (*settled) return;
      *settled = true;
      // Answered: whatever the state holds next is shown anew.
      dialog_ = nullptr;
      shown_.reset();
      answer(std::move(outcome));
    };
    QObject::connect(dialog, &AlertDialog::answered, dialog,
                     [settle, buttons = alert->buttons](int index) {
                       settle(pressed(buttons.at(static_cast<std::size_t>(index))));
                     });
    QObject::connect(dialog, &QDialog::rejected, dialog,
                     [settle] { settle(PresentationAction<ButtonAction>{AlertDismissed{}}); });
    dialog_ = dialog;
    // Never a nested event loop: the store must not be re-entered from one.
    dialog->open();
  }

  AlertDialog* dialog() const { return dialog_; }

 private:
  // The state let go of the shown alert: it closes unanswered.
  void withdraw() {
    if (settled_) *settled_ = true;
    if (AlertDialog* old = dialog_) {
      dialog_ = nullptr;
      old->close();
    }
  }

  QString objectName_;
  std::optional<AlertState<ButtonAction>> shown_;
  QPointer<AlertDialog> dialog_;
  std::shared_ptr<bool> settled_;
};

}  // namespace orvane
