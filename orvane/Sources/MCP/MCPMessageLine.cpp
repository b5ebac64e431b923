#include "MCP/MCPMessageLine.hpp"

#include <cstddef>
#include <utility>

#include <nlohmann/json.hpp>

namespace orvane {

namespace {

bool isIdName(std::string_view name) { return name == "id" || name == "requestId"; }

// Reads the line a second time, event by event, beside the value already
// parsed from it, and keeps the text of every number that the parse turned
// into a double and that stands in an id member. Where the value has no node
// for an event (a key given twice keeps only its last value), the event and
// everything inside it are passed over.
class ExactNumbers final : public nlohmann::json_sax<Json> {
 public:
  ExactNumbers(const Json& root, std::unordered_map<const Json*, std::string>& found)
      : root_(root), found_(found) {}

  bool null() override { return skip(); }
  bool boolean(bool) override { return skip(); }
  bool number_integer(number_integer_t) override { return skip(); }
  bool number_unsigned(number_unsigned_t) override { return skip(); }
  bool number_float(number_float_t, const string_t& text) override {
    const bool inObject = !open_.empty() && open_.back().node && open_.back().node->is_object();
    const Json* node = next();
    if (node && node->is_number_float() && inObject && isIdName(key_)) found_[node] = text;
    return true;
  }
  bool string(string_t&) override { return skip(); }
  bool binary(binary_t&) override { return skip(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& key) override {
    key_ = key;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const Json::exception&) override {
    return false;
  }

 private:
  struct Open {
    const Json* node;
    std::size_t nextIndex;
  };

  // The node of the value that begins with the current event.
  const Json* next() {
    if (open_.empty()) return &root_;
    Open& parent = open_.back();
    if (!parent.node) return nullptr;
    if (parent.node->is_object()) return messageMember(*parent.node, key_);
    const std::size_t index = parent.nextIndex++;
    return parent.node->is_array() && index < parent.node->size() ? &(*parent.node)[index]
                                                                  : nullptr;
  }
  bool skip() {
    next();
    return true;
  }
  bool open() {
    open_.push_back(Open{next(), 0});
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  const Json& root_;
  std::unordered_map<const Json*, std::string>& found_;
  std::vector<Open> open_;
  std::string key_;
};

}  // namespace

const Json* messageMember(const Json& holder, std::string_view name) {
  if (!holder.is_object()) return nullptr;
  const auto found = holder.find(name);
  return found == holder.end() ? nullptr : &*found;
}

std::optional<MCPMessageLine> MCPMessageLine::parse(std::string_view line) {
  std::optional<MCPMessageLine> parsed;
  try {
    parsed.emplace(MCPMessageLine(parseJson(line)));
  } catch (const JsonDecodingError&) {
    return std::nullopt;
  }
  // Most lines carry no id the reader changed; only those are read again.
  bool changed = false;
  for (const Json* message : parsed->messages()) {
    const Json* params = messageMember(*message, "params");
    for (const Json* id :
         {messageMember(*message, "id"), params ? messageMember(*params, "requestId") : nullptr}) {
      changed = changed || (id && id->is_number_float());
    }
  }
  if (changed) {
    ExactNumbers reader(parsed->value_, parsed->exactNumbers_);
    Json::sax_parse(line.begin(), line.end(), &reader);
  }
  return parsed;
}

std::vector<const Json*> MCPMessageLine::messages() const {
  std::vector<const Json*> objects;
  if (value_.is_object()) {
    objects.push_back(&value_);
  } else if (value_.is_array()) {
    for (const Json& element : value_) {
      if (element.is_object()) objects.push_back(&element);
    }
  }
  return objects;
}

std::optional<MCPRequestID> MCPMessageLine::id(const Json& holder, std::string_view name) const {
  const Json* found = messageMember(holder, name);
  if (!found || !(found->is_string() || found->is_number())) return std::nullopt;
  if (auto exact = exactNumbers_.find(found); exact != exactNumbers_.end()) {
    return MCPRequestID{*found, exact->second};
  }
  return MCPRequestID::of(*found);
}

}  // namespace orvane
