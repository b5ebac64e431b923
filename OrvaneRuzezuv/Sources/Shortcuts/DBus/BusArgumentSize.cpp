#include "Shortcuts/DBus/BusArgumentSize.hpp"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace orvane {

namespace {

// A text on the bus: its length, its UTF-8 bytes and the closing nul.
qsizetype textBytes(QStringView text) {
  qsizetype bytes = 4 + 1;
  for (const QChar unit : text) {
    const char16_t code = unit.unicode();
    // A surrogate pair takes four bytes, two for each half.
    bytes += code < 0x80 ? 1 : code < 0x800 || unit.isSurrogate() ? 2 : 3;
  }
  return bytes;
}

class Count {
 public:
  explicit Count(qsizetype limit) : limit_(limit) {}

  qsizetype bytes() const { return bytes_; }

  void add(const QVariant& value) {
    if (passed()) return;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QDBusArgument>()) {
      addPacked(qvariant_cast<QDBusArgument>(value));
    } else if (type == QMetaType::fromType<QDBusVariant>()) {
      // Its signature: a basic type's; a container's adds its own below.
      bytes_ += 3;
      add(qvariant_cast<QDBusVariant>(value).variant());
    } else if (type == QMetaType::fromType<QString>()) {
      bytes_ += textBytes(value.toString());
    } else if (type == QMetaType::fromType<QStringList>()) {
      bytes_ += 4;
      for (const QString& text : value.toStringList()) bytes_ += textBytes(text);
    } else if (type == QMetaType::fromType<QByteArray>()) {
      bytes_ += 4 + value.toByteArray().size();
    } else if (type == QMetaType::fromType<QDBusObjectPath>()) {
      bytes_ += textBytes(qvariant_cast<QDBusObjectPath>(value).path());
    } else if (type == QMetaType::fromType<QDBusSignature>()) {
      bytes_ += 2 + qvariant_cast<QDBusSignature>(value).signature().size();
    } else if (type == QMetaType::fromType<bool>()) {
      bytes_ += 4;
    } else {
      // The numbers and the file descriptor: what their type takes here,
      // which is at least what it takes on the bus.
      bytes_ += qMax<qsizetype>(1, type.sizeOf());
    }
  }

 private:
  bool passed() const { return bytes_ > limit_; }

  // A container as the toolkit leaves it, unpacked as far as the count
  // needs: leaving it before its end drops the rest unread.
  void addPacked(const QDBusArgument& packed) {
    switch (packed.currentType()) {
      case QDBusArgument::ArrayType:
        bytes_ += 4 + packed.currentSignature().size();
        packed.beginArray();
        while (!packed.atEnd() && !passed()) add(packed.asVariant());
        packed.endArray();
        break;
      case QDBusArgument::MapType:
        bytes_ += 4 + packed.currentSignature().size();
        packed.beginMap();
        while (!packed.atEnd() && !passed()) {
          packed.beginMapEntry();
          add(packed.asVariant());
          add(packed.asVariant());
          packed.endMapEntry();
        }
        packed.endMap();
        break;
      case QDBusArgument::StructureType:
        bytes_ += packed.currentSignature().size();
        packed.beginStructure();
        while (!packed.atEnd() && !passed()) add(packed.asVariant());
        packed.endStructure();
        break;
      case QDBusArgument::BasicType:
      case QDBusArgument::VariantType:
      case QDBusArgument::MapEntryType:
      case QDBusArgument::UnknownType:
        add(packed.asVariant());
        break;
    }
  }

  qsizetype limit_;
  qsizetype bytes_ = 0;
};

}  // namespace

qsizetype BusArgumentSize::of(const QVariantList& arguments, qsizetype limit) {
  Count count(limit);
  for (const QVariant& argument : arguments) count.add(argument);
  return count.bytes();
}

}  // namespace orvane
