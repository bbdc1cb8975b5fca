// One value of a scene file together with its place in the file, so that
// every complaint says where it is: "objects[12].polyline.points[3]:
// expected two integers". The path is built only when a message needs it:
// a field knows its parent and its key or index, and fields live no longer
// than the parents they were taken from.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cgmscene {

using Json = nlohmann::json;

// Thrown by Field::fail; loadScene adds the file name and turns it into a
// SceneError.
struct FieldError {
    std::string message;
};

// A "points" array of integer pairs that all fit 32 bits is held by the
// document as one binary value of this subtype: native-endian int32 pairs,
// 8 bytes a point instead of two nested JSON arrays.
constexpr std::uint8_t kPackedPointsSubtype = 0x50;

bool isPackedPoints(const Json& value);

class Field {
public:
    explicit Field(const Json& root) : value_(&root) {}

    const Json& json() const { return ownsValue_ ? owned_ : *value_; }
    std::string path() const;

    [[noreturn]] void fail(const std::string& what) const;

    // An object whose keys are all in keys ("comment", a string, is always
    // allowed).
    void expectObject(std::initializer_list<const char*> keys) const;
    // Refuses a "comment" member that is not a string.
    void expectStringComment() const;
    // The member key of an object, if present.
    std::optional<Field> find(const char* key) const;
    // The member key, which must be present.
    Field at(const char* key) const;
    // An array; its length, and its elements with their paths.
    size_t arraySize() const;
    Field element(size_t index) const;
    // Element index of this array, whose value is held apart from the array
    // (an object read as soon as the parser has it).
    Field elementHeldApart(const Json& value, size_t index) const { return Field(value, this, nullptr, index); }
    // The int32 pairs of a packed "points" array, or nullptr.
    const std::uint8_t* packedPairs() const;

    int64_t integer() const;
    // An integer within low..high; what names the range in the message.
    int64_t integerIn(int64_t low, int64_t high) const;
    // An integer that fits a 32-bit payload word.
    int32_t word() const;
    double number() const;
    bool boolean() const;
    const std::string& string() const;
    bool isString() const { return json().is_string(); }
    bool isInteger() const;

private:
    Field(const Json& value, const Field* parent, const char* key, size_t index)
        : value_(&value), parent_(parent), key_(key), index_(index) {}
    // A point of a packed array, held by the field itself.
    Field(Json point, const Field* parent, size_t index)
        : value_(nullptr), owned_(std::move(point)), ownsValue_(true), parent_(parent), index_(index) {}

    void appendPath(std::string& text) const;

    const Json* value_;
    Json owned_;
    bool ownsValue_ = false;
    const Field* parent_ = nullptr;
    const char* key_ = nullptr;  // a member's key; nullptr for an array element
    size_t index_ = 0;
};

// "a string", "the number 2.5", "an object": what a value is, for messages.
std::string describe(const Json& value);

// At most the first kQuotedPrefix characters of text, then "…" if cut.
constexpr size_t kQuotedPrefix = 60;
std::string readablePrefix(std::string_view text);

}  // namespace cgmscene
