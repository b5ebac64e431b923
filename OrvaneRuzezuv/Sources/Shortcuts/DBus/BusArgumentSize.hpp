#pragma once

#include <QVariantList>
#include <QtGlobal>

namespace orvane {

// How many bytes the arguments of a call take on the bus, every one of them
// counted: texts, numbers, byte and text lists, and the arrays, maps,
// structures and variants around them at any depth (their values, lengths
// and signatures; not the padding between them). The toolkit hands over
// every other container than a list of bytes or texts still packed; those
// are unpacked here one element at a time, and only until the count passes
// the limit, so that a call far too large costs no more to refuse than one
// just too large.
class BusArgumentSize {
 public:
  // The bytes of `arguments`, counted until they pass `limit`: the result
  // is above `limit` exactly when the arguments take more.
  static qsizetype of(const QVariantList& arguments, qsizetype limit);
};

}  // namespace orvane
