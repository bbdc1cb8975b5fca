/*
 * Checks the JSON values of a scene and converts them to C++ types, throwing a FieldError that
 * names the place when one does not fit. A reader starts at a root Field, steps down with find, at
 * or element, and ends with a typed read such as integer or string. Each step links the new field
 * to the one it came from, and fail follows those links to write the path. Packed and ordinary
 * arrays give the same results through arraySize and element, so callers need not know which one
 * the document holds.
 */
#include "scene/field.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace cgmscene {

namespace {

std::string joinKeys(std::initializer_list<const char*> keys) {
    std::string text;
    for (const char* key : keys) {
        if (!text.empty()) text += ", ";
        text += key;
    }
    return text;
}

bool allowedKey(const std::string& key, std::initializer_list<const char*> keys) {
    if (key == "comment") return true;
    for (const char* allowed : keys)
        if (key == allowed) return true;
    return false;
}

// A float that holds a whole number, such as 2.0 or 1e23, counts as an
// integer; one beyond 64 bits is then out of range rather than no integer.
bool isWholeNumber(const Json& value) {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    // Infinity equals its own truncation, so it has to be ruled out separately.
    return std::isfinite(number) && std::trunc(number) == number;
}

// The floats that convert to int64 exactly: below 2^63 in magnitude.
bool fitsInt64(double number) { return std::fabs(number) < 9.2233720368547758e18; }

std::string shortNumber(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

// Eight bytes make a point, so 24 bytes count as 3. The value must be binary, which callers
// establish with isPackedPoints.
size_t packedCount(const Json& value) { return value.get_binary().size() / (2 * sizeof(int32_t)); }

}  // namespace

bool isPackedPoints(const Json& value) {
    return value.is_binary() && value.get_binary().has_subtype() &&
           value.get_binary().subtype() == kPackedPointsSubtype;
}

std::string readablePrefix(std::string_view text) {
    if (text.size() <= kQuotedPrefix) return std::string(text);
    // The limit counts bytes. If a two-byte character starts at byte 59, byte 60 is its
    // continuation and the cut moves back to 59.
    size_t end = kQuotedPrefix;
    // Never cut a UTF-8 sequence: back up to the start of a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "…";
}

std::string describe(const Json& value) {
    // Tested ahead of the switch because a packed array has the binary type, yet a message should
    // call it the array it stands for.
    if (isPackedPoints(value)) return "an array of " + std::to_string(packedCount(value));
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            if (text.size() <= kQuotedPrefix) return "the string " + value.dump();
            // dump throws on broken UTF-8, so the text is shortened at a character boundary before
            // it is quoted. The byte count that follows is that of the whole string.
            const std::string dumped = Json(readablePrefix(text)).dump();
            return "the string " + dumped.substr(0, dumped.size() - 1) + "\" (" + std::to_string(text.size()) +
                   " bytes)";
        }
        case Json::value_t::array: return "an array of " + std::to_string(value.size());
        case Json::value_t::object: return "an object";
        default: return "the number " + value.dump();
    }
}

// Recurses to the root first, so the parts come out from the outside in: "objects", then "[12]",
// then ".polyline". The root itself adds nothing.
void Field::appendPath(std::string& text) const {
    if (parent_ == nullptr) return;
    parent_->appendPath(text);
    if (key_ == nullptr) {
        text += "[" + std::to_string(index_) + "]";
        return;
    }
    if (!text.empty()) text += ".";
    text += key_;
}

std::string Field::path() const {
    std::string text;
    appendPath(text);
    return text;
}

void Field::fail(const std::string& what) const {
    const std::string where = path();
    throw FieldError{where.empty() ? what : where + ": " + what};
}

void Field::expectObject(std::initializer_list<const char*> keys) const {
    if (!json().is_object())
        fail("expected an object with the fields " + joinKeys(keys) + ", found " + describe(json()));
    // Stops at the first unknown key. "comment" passes here whatever its type, which is why its
    // value is checked afterwards.
    for (const auto& [key, value] : json().items())
        if (!allowedKey(key, keys))
            fail("unknown field \"" + readablePrefix(key) + "\"; expected one of " + joinKeys(keys));
    expectStringComment();
}

// A comment is ignored, but must be text, so that a misplaced value is not
// silently dropped under its name.
void Field::expectStringComment() const {
    if (auto comment = find("comment"); comment && !comment->isString())
        comment->fail("a comment is a string, found " + describe(comment->json()));
}

// The result keeps pointers to this field and to key, so both must outlive it. A value that is not
// an object has no members, and a member holding null still counts as present.
std::optional<Field> Field::find(const char* key) const {
    if (!json().is_object()) return std::nullopt;
    const auto it = json().find(key);
    if (it == json().end()) return std::nullopt;
    return Field(*it, this, key, 0);
}

Field Field::at(const char* key) const {
    std::optional<Field> member = find(key);
    // Reported at the path of the object, since the missing member has no field of its own. fail
    // never returns, so member is set below.
    if (!member) fail(std::string("missing field \"") + key + "\"");
    return *member;
}

size_t Field::arraySize() const {
    if (isPackedPoints(json())) return packedCount(json());
    if (!json().is_array()) fail("expected an array, found " + describe(json()));
    return json().size();
}

const std::uint8_t* Field::packedPairs() const {
    if (!isPackedPoints(json())) return nullptr;
    return json().get_binary().data();
}

// index must be below arraySize(); it is not checked here.
Field Field::element(size_t index) const {
    if (const std::uint8_t* pairs = packedPairs()) {
        int32_t pair[2];
        // Copied bytewise because the buffer promises no int32 alignment. Point 3 starts at byte
        // 24.
        std::memcpy(pair, pairs + index * sizeof pair, sizeof pair);
        return Field(Json::array({pair[0], pair[1]}), this, index);
    }
    return Field(json()[index], this, nullptr, index);
}

bool Field::isInteger() const { return isWholeNumber(json()); }

int64_t Field::integer() const {
    const Json& value = json();
    if (!isWholeNumber(value)) fail("expected an integer, found " + describe(value));
    // Without this test an unsigned value above 2^63 - 1 would turn negative in the conversion to
    // int64_t.
    if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
        fail(value.dump() + " is out of range for an integer");
    // Converting a double beyond the range of int64_t is undefined behaviour, so the range is
    // tested before the cast below.
    if (value.is_number_float() && !fitsInt64(value.get<double>()))
        fail(shortNumber(value.get<double>()) + " is out of range for an integer");
    return value.is_number_float() ? static_cast<int64_t>(value.get<double>()) : value.get<int64_t>();
}

int64_t Field::integerIn(int64_t low, int64_t high) const {
    const int64_t value = integer();
    if (value < low || value > high)
        fail(std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

// The range is that of a signed word: 4294967295 is refused although it has only 32 bits.
int32_t Field::word() const {
    const int64_t value = integer();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        fail(std::to_string(value) + " does not fit a 32-bit word");
    return static_cast<int32_t>(value);
}

double Field::number() const {
    if (!json().is_number()) fail("expected a number, found " + describe(json()));
    return json().get<double>();
}

bool Field::boolean() const {
    if (!json().is_boolean()) fail("expected true or false, found " + describe(json()));
    return json().get<bool>();
}

// The reference points into the JSON value and is good only as long as that value is unchanged.
const std::string& Field::string() const {
    if (!json().is_string()) fail("expected a string, found " + describe(json()));
    return json().get_ref<const std::string&>();
}

}  // namespace cgmscene
