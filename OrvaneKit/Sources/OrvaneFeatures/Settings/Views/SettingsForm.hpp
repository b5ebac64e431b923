#pragma once

#include <optional>
#include <string>

#include <QWidget>

class QLayout;
class QVBoxLayout;

namespace orvane {

class GroupedRows;

// The grouped form of a settings tab: sections stacked 16 apart inside a
// margin of 20, each an optional caption-sized header over a card of rows.
class SettingsForm : public QWidget {
  Q_OBJECT

 public:
  struct Section {
    QWidget* container = nullptr;  // header and card: hide it to hide the section
    GroupedRows* rows = nullptr;
  };

  explicit SettingsForm(QWidget* parent = nullptr);

  Section addSection(std::optional<std::string> header = std::nullopt);
  // A widget standing on the form between the sections, without a card.
  void addWidget(QWidget* widget);

  // A row of a section holding `content`, padded 14 × 10.
  static QWidget* row(QLayout* content);
  static QWidget* row(QWidget* content);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
};

}  // namespace orvane
