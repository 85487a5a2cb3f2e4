#include "scene/data_file.h"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

namespace muatan {

namespace {

using nlohmann::json;

// Builds the document's values from the parser's events, refusing nesting beyond kMaxDataDepth
// before it is built, and knows where in the document it is for the error message. Each open list
// or object is built in its own frame and becomes a value when it closes.
class BoundedReader {
 public:
  bool null() { return Put(Value()); }
  bool boolean(bool v) { return Put(Value(v)); }
  bool number_integer(json::number_integer_t v) { return Put(Value(static_cast<int64_t>(v))); }
  bool number_unsigned(json::number_unsigned_t v) {
    if (v <= static_cast<uint64_t>(INT64_MAX)) return Put(Value(static_cast<int64_t>(v)));
    return Put(Value::Unsigned(v));
  }
  bool number_float(json::number_float_t v, const std::string&) { return Put(Value(static_cast<double>(v))); }
  bool string(std::string& v) { return Put(Value(std::move(v))); }
  bool binary(json::binary_t&) { return Put(Value()); }  // not in JSON text
  bool start_object(std::size_t) { return Open(true); }
  bool start_array(std::size_t) { return Open(false); }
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

  // The whole document, once the parser has finished.
  Value Take() { return std::move(root_); }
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
      if (!f.object) {
        // The entry being read: past the last one closed.
        const size_t index = f.entries.size();
        if (i == 1 && frames_[0].key == "nodes" && !last && frames_[i + 1].object) {
          if (const std::string* path = frames_[i + 1].Text("path")) {
            node = "node " + *path;
            where.clear();
            continue;
          }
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
    bool object = false;
    std::string key;        // an object's member being read
    Value::Entries entries;  // a list's entries so far
    Value::Members members;  // an object's members so far, in file order
    // The text of the member `name` read so far (the last, when written twice).
    const std::string* Text(std::string_view name) const {
      for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == name) return it->second.IsText() ? &it->second.AsText() : nullptr;
      return nullptr;
    }
  };

  bool Put(Value v) {
    if (frames_.empty()) root_ = std::move(v);
    else if (frames_.back().object) frames_.back().members.emplace_back(frames_.back().key, std::move(v));
    else frames_.back().entries.push_back(std::move(v));
    return true;
  }
  bool Open(bool object) {
    if (frames_.size() >= kMaxDataDepth) {
      error_ = "lists and objects nest deeper than " + std::to_string(kMaxDataDepth) + " levels";
      return false;
    }
    frames_.emplace_back().object = object;
    return true;
  }
  bool Close() {
    Frame& f = frames_.back();
    Value done = f.object ? Value::Record(std::move(f.members)) : Value::List(std::move(f.entries));
    frames_.pop_back();
    return Put(std::move(done));
  }

  Value root_;
  std::vector<Frame> frames_;
  std::string error_;
  std::string parserError_;
};

json ValueToJson(const Value& v) {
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

// Feeds the text to the reader; false when the reader stopped or the parser threw.
bool Parse(std::string&& text, BoundedReader& reader, std::string& thrown) {
  try {
    return json::sax_parse(std::move(text), &reader);
  } catch (const json::exception& e) {
    thrown = e.what();
    return false;
  }
}

Result<Value> ParseDocument(std::string text, std::string_view file) {
  BoundedReader reader;
  std::string thrown;
  if (!Parse(std::move(text), reader, thrown)) {
    if (!thrown.empty()) return Result<Value>::Fail(std::string(file) + ": not valid JSON: " + thrown);
    const std::string where = reader.Where();
    return Result<Value>::Fail(std::string(file) + ": " + (where.empty() ? "" : where + ": ") + reader.Error());
  }
  return reader.Take();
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

Result<Value> ParseValueText(std::string_view text) {
  BoundedReader reader;
  std::string thrown;
  if (!Parse(std::string(text), reader, thrown)) return Result<Value>::Fail(thrown.empty() ? reader.ParserError() : thrown);
  return reader.Take();
}

std::string WriteDataText(const Value& value, int indent) {
  // Text that is not UTF-8 is written with replacement characters rather than refused.
  return ValueToJson(value).dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace muatan
