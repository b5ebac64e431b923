/*
 * Encodes metrics as a JSON object that holds one key per present field, and decodes it back. The
 * put and take helpers keep each field paired with its key in one line.
 */
#include "OrvaneCore/Diagnostics/DiagnosticMetrics.hpp"

#include "OrvaneCore/Support/Json.hpp"

namespace orvane {

namespace {

template <class T>
void put(Json& json, const char* key, const std::optional<T>& field) {
  // An absent field writes no key at all, never a null.
  if (field) json[key] = *field;
}

template <class T>
void take(const Json& json, const char* key, std::optional<T>& field) {
  // Assigns even when the key is missing, so a field that was set before decoding ends up absent.
  field = json::readOptional<T>(json, key);
}

}  // namespace

void to_json(Json& json, const DiagnosticMetrics& value) {
  // Starts from an empty object, so metrics with no field set encode as {} and nothing earlier in
  // json survives.
  json = Json::object();
  put(json, "durationNs", value.durationNs);
  put(json, "count", value.count);
  put(json, "bytes", value.bytes);
  put(json, "dropped", value.dropped);
  put(json, "peak", value.peak);
  put(json, "command", value.command);
  put(json, "offset", value.offset);
  put(json, "length", value.length);
  put(json, "usagePage", value.usagePage);
  // The key is "reportId" while the field is reportID; from_json must read the same key.
  put(json, "reportId", value.reportID);
  put(json, "profile", value.profile);
  put(json, "statusCode", value.statusCode);
  put(json, "windowNs", value.windowNs);
  put(json, "minNs", value.minNs);
  put(json, "maxNs", value.maxNs);
  put(json, "sumNs", value.sumNs);
  put(json, "buckets", value.buckets);
  put(json, "sampleDivisor", value.sampleDivisor);
}

void from_json(const Json& json, DiagnosticMetrics& value) {
  // Rejects a non-object before any field is read.
  json::requireObject(json);
  take(json, "durationNs", value.durationNs);
  take(json, "count", value.count);
  take(json, "bytes", value.bytes);
  take(json, "dropped", value.dropped);
  take(json, "peak", value.peak);
  take(json, "command", value.command);
  take(json, "offset", value.offset);
  take(json, "length", value.length);
  take(json, "usagePage", value.usagePage);
  take(json, "reportId", value.reportID);
  take(json, "profile", value.profile);
  take(json, "statusCode", value.statusCode);
  take(json, "windowNs", value.windowNs);
  take(json, "minNs", value.minNs);
  take(json, "maxNs", value.maxNs);
  take(json, "sumNs", value.sumNs);
  take(json, "buckets", value.buckets);
  take(json, "sampleDivisor", value.sampleDivisor);
}

}  // namespace orvane
