#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QVariantList>
#include <QVariantMap>

namespace orvane {

// An argument of a bus method that the application takes and never reads
// (a desktop's platform data, an action's parameter), of the bus type of
// `Value`. The toolkit unpacks every argument into the method's parameter
// before the method runs, on the main thread, whatever it holds: an array
// of millions of variants would take seconds and hundreds of MiB before the
// gate could refuse it. This one stays packed in the call, where the gate
// measures it (BusArgumentSize) reading no more of it than its bound.
// Known to the bus once registered (qDBusRegisterMetaType), before an
// object that takes it is exported.
template <class Value>
struct UnreadBusArgument {};

// What the type is written as: an empty `Value`, whose signature the
// toolkit takes for the method's.
template <class Value>
QDBusArgument& operator<<(QDBusArgument& argument, const UnreadBusArgument<Value>&) {
  return argument << Value{};
}

template <class Value>
const QDBusArgument& operator>>(const QDBusArgument& argument, UnreadBusArgument<Value>&) {
  return argument;
}

// The two the application's interface takes, each a type of its own, so
// that the toolkit finds the methods that take them by their type's name.
struct UnreadVariantList : UnreadBusArgument<QVariantList> {};
struct UnreadVariantMap : UnreadBusArgument<QVariantMap> {};

}  // namespace orvane
