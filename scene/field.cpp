#include "scene/field.h"

#include <cmath>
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

// A float that holds a whole number, such as 2.0, counts as an integer.
bool isWholeNumber(const Json& value) {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.0e18;
}

}  // namespace

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "the string " + value.dump();
        case Json::value_t::array: return "an array of " + std::to_string(value.size());
        case Json::value_t::object: return "an object";
        default: return "the number " + value.dump();
    }
}

void Field::fail(const std::string& what) const { throw FieldError{path_.empty() ? what : path_ + ": " + what}; }

void Field::expectObject(std::initializer_list<const char*> keys) const {
    if (!value_->is_object())
        fail("expected an object with the fields " + joinKeys(keys) + ", found " + describe(*value_));
    for (const auto& [key, value] : value_->items())
        if (!allowedKey(key, keys)) fail("unknown field \"" + key + "\"; expected one of " + joinKeys(keys));
    expectStringComment();
}

// A comment is ignored, but must be text, so that a misplaced value is not
// silently dropped under its name.
void Field::expectStringComment() const {
    if (auto comment = find("comment"); comment && !comment->isString())
        comment->fail("a comment is a string, found " + describe(comment->json()));
}

std::optional<Field> Field::find(const char* key) const {
    const auto it = value_->find(key);
    if (it == value_->end()) return std::nullopt;
    return Field(*it, path_.empty() ? std::string(key) : path_ + "." + key);
}

Field Field::at(const char* key) const {
    std::optional<Field> member = find(key);
    if (!member) fail(std::string("missing field \"") + key + "\"");
    return *member;
}

size_t Field::arraySize() const {
    if (!value_->is_array()) fail("expected an array, found " + describe(*value_));
    return value_->size();
}

Field Field::element(size_t index) const { return Field((*value_)[index], path_ + "[" + std::to_string(index) + "]"); }

bool Field::isInteger() const { return isWholeNumber(*value_); }

int64_t Field::integer() const {
    if (!isWholeNumber(*value_)) fail("expected an integer, found " + describe(*value_));
    if (value_->is_number_unsigned() && value_->get<uint64_t>() > uint64_t{std::numeric_limits<int64_t>::max()})
        fail("the integer " + value_->dump() + " is too large");
    return value_->is_number_float() ? static_cast<int64_t>(value_->get<double>()) : value_->get<int64_t>();
}

int64_t Field::integerIn(int64_t low, int64_t high) const {
    const int64_t value = integer();
    if (value < low || value > high)
        fail(std::to_string(value) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

int32_t Field::word() const {
    const int64_t value = integer();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        fail(std::to_string(value) + " does not fit a 32-bit word");
    return static_cast<int32_t>(value);
}

double Field::number() const {
    if (!value_->is_number()) fail("expected a number, found " + describe(*value_));
    return value_->get<double>();
}

bool Field::boolean() const {
    if (!value_->is_boolean()) fail("expected true or false, found " + describe(*value_));
    return value_->get<bool>();
}

const std::string& Field::string() const {
    if (!value_->is_string()) fail("expected a string, found " + describe(*value_));
    return value_->get_ref<const std::string&>();
}

}  // namespace cgmscene
