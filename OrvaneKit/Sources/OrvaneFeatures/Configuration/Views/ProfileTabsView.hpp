#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "OrvaneFeatures/Configuration/ConfigurationPresentation.hpp"

class QHBoxLayout;

namespace orvane {

class ActivityIndicator;
class Badge;
class ProfileCard;
class ThemeButton;
class ThemeLabel;

// The strip of profile cards at the top of the editor, one per profile of
// the keyboard: which one the keyboard uses, which one is being edited, its
// stored lighting. A click on a card asks to edit that profile; its
// "设为使用中" button asks the keyboard to switch to it. Both only while the
// strip is enabled.
class ProfileTabsView : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileTabsView(QWidget* parent = nullptr);

  void setPresentation(const ProfileTabsPresentation& presentation);

 signals:
  void selectRequested(int profile);
  void activateRequested(int profile);

 private:
  std::optional<ProfileTabsPresentation> shown_;
  QHBoxLayout* row_;
  std::vector<ProfileCard*> cards_;
};

// One profile's card in the strip.
class ProfileCard : public QWidget {
  Q_OBJECT

 public:
  explicit ProfileCard(int id, QWidget* parent = nullptr);

  void setItem(const ProfileTabsPresentation::Item& item, bool isEnabled);
  int id() const { return id_; }

 signals:
  void selectRequested(int profile);
  void activateRequested(int profile);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elideSummary();

  const int id_;
  ProfileTabsPresentation::Item item_;
  bool isEnabled_ = false;
  ThemeLabel* title_;
  Badge* badge_;
  ActivityIndicator* activating_;
  ThemeButton* activate_;
  QWidget* colorBar_;
  ThemeLabel* summary_;
};

}  // namespace orvane
