#include "scene/data_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace muatan {

namespace {

using nlohmann::json;

// Builds the document from the parser's events, refusing nesting beyond kMaxDataDepth before it
// is built, and knows where in the document it is for the error message.
class BoundedReader {
 public:
  explicit BoundedReader(json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(json::number_integer_t v) { return Put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
  bool string(std::string& v) { return Put(std::move(v)); }
  bool binary(json::binary_t& v) { return Put(std::move(v)); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    frames_.back().key = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
    if (e.id == 406) error_ = "the number " + token + " is out of range";
    else error_ = "not valid JSON at byte " + std::to_string(position) + ": " + e.what();
    parserError_ = e.what();
    return false;
  }

  const std::string& Error() const { return error_; }
  // The parser's own words for a syntax error; otherwise Error().
  const std::string& ParserError() const { return parserError_.empty() ? error_ : parserError_; }
  // "node /Canvas/Bar: components.FillImage.fill" for where the reader stopped.
  std::string Where() const {
    std::string where;
    std::string node;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool last = i + 1 == frames_.size();
      std::string part;
      if (f.value->is_array()) {
        size_t index = f.value->size() - (last ? 0 : 1);
        if (i == 1 && frames_[0].key == "nodes" && index < f.value->size() && (*f.value)[index].is_object() &&
            (*f.value)[index].contains("path") && (*f.value)[index]["path"].is_string()) {
          node = "node " + (*f.value)[index]["path"].get<std::string>();
          where.clear();
          continue;
        }
        part = "[" + std::to_string(index) + "]";
      } else {
        if (f.key.empty()) continue;
        part = (where.empty() ? "" : ".") + f.key;
      }
      if (i >= 8) {
        where += "...";
        break;
      }
      where += part;
    }
    if (node.empty()) return where;
    return where.empty() ? node : node + ": " + where;
  }

 private:
  struct Frame {
    json* value;
    std::string key;
  };

  template <class V>
  json* Slot(V&& v) {
    if (frames_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& top = *frames_.back().value;
    if (top.is_array()) {
      top.push_back(json(std::forward<V>(v)));
      return &top.back();
    }
    json& slot = top[frames_.back().key];
    slot = json(std::forward<V>(v));
    return &slot;
  }
  template <class V>
  bool Put(V&& v) {
    Slot(std::forward<V>(v));
    return true;
  }
  bool Open(json empty) {
    if (frames_.size() >= kMaxDataDepth) {
      error_ = "lists and objects nest deeper than " + std::to_string(kMaxDataDepth) + " levels";
      return false;
    }
    json* slot = Slot(std::move(empty));
    frames_.push_back({slot, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Frame> frames_;
  std::string error_;
  std::string parserError_;
};

Value ValueFromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<int64_t>(u));
      return Value::Unsigned(u);
    }
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value::Entries entries;
      entries.reserve(j.size());
      for (const auto& e : j) entries.push_back(ValueFromJson(e));
      return Value::List(std::move(entries));
    }
    case nlohmann::json::value_t::object: {
      Value::Members members;
      for (auto it = j.begin(); it != j.end(); ++it) members.emplace_back(it.key(), ValueFromJson(it.value()));
      return Value::Record(std::move(members));
    }
    default: return Value();
  }
}

nlohmann::json ValueToJson(const Value& v) {
  using nlohmann::json;
  switch (v.kind()) {
    case Value::Kind::None: return nullptr;
    case Value::Kind::Bool: return v.AsBool();
    case Value::Kind::Int: return v.AsInt();
    case Value::Kind::Unsigned: return v.AsUnsigned();
    case Value::Kind::Float: return v.AsNumber();
    case Value::Kind::Text: return v.AsText();
    case Value::Kind::Node: return v.AsText().empty() ? json() : json(v.AsText());
    case Value::Kind::Vec2: return {v.AsVec2().x, v.AsVec2().y};
    case Value::Kind::Vec3: return {v.AsVec3().x, v.AsVec3().y, v.AsVec3().z};
    case Value::Kind::Quat: {
      const Vec3 e = v.AsQuat().ToEuler();
      return {e.x, e.y, e.z};
    }
    case Value::Kind::Colour: return ToHexRGBA(v.AsColour());
    case Value::Kind::List: {
      json out = json::array();
      for (const Value& e : v.AsList()) out.push_back(ValueToJson(e));
      return out;
    }
    case Value::Kind::Record: {
      json out = json::object();
      for (const auto& [key, e] : v.AsRecord()) out[key] = ValueToJson(e);
      return out;
    }
  }
  return nullptr;
}

// Builds the reader's document from the text; false when the reader stopped or the parser threw.
bool Parse(std::string&& text, BoundedReader& reader, std::string& thrown) {
  try {
    return json::sax_parse(std::move(text), &reader);
  } catch (const json::exception& e) {
    thrown = e.what();
    return false;
  }
}

Result<Value> ParseDocument(std::string text, std::string_view file) {
  json doc;
  BoundedReader reader(doc);
  std::string thrown;
  if (!Parse(std::move(text), reader, thrown)) {
    if (!thrown.empty()) return Result<Value>::Fail(std::string(file) + ": not valid JSON: " + thrown);
    const std::string where = reader.Where();
    // The partly built document goes with its own (iterative) destructor.
    return Result<Value>::Fail(std::string(file) + ": " + (where.empty() ? "" : where + ": ") + reader.Error());
  }
  return ValueFromJson(doc);
}

}  // namespace

Result<Value> ReadDataFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Result<Value>::Fail(path.string() + ": cannot be read");
  // Parsed from memory: the parser reading the stream a character at a time is several times slower.
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Result<Value>::Fail(path.string() + ": cannot be read");
  return ParseDocument(std::move(text).str(), path.string());
}

Result<Value> ParseDataText(std::string_view text, std::string_view file) { return ParseDocument(std::string(text), file); }

Result<Value> ParseValueText(std::string_view text) {
  json doc;
  BoundedReader reader(doc);
  std::string thrown;
  if (!Parse(std::string(text), reader, thrown)) return Result<Value>::Fail(thrown.empty() ? reader.ParserError() : thrown);
  return ValueFromJson(doc);
}

std::string WriteDataText(const Value& value, int indent) { return ValueToJson(value).dump(indent, ' ', false, json::error_handler_t::replace); }

}  // namespace muatan
