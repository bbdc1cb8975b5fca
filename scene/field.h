// One value of a scene file together with its path, so that every complaint
// says where it is: "objects[12].polyline.points[3]: expected two integers".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace cgmscene {

using Json = nlohmann::json;

// Thrown by Field::fail; loadScene adds the file name and turns it into a
// SceneError.
struct FieldError {
    std::string message;
};

class Field {
public:
    Field(const Json& value, std::string path) : value_(&value), path_(std::move(path)) {}

    const Json& json() const { return *value_; }
    const std::string& path() const { return path_; }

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

    int64_t integer() const;
    // An integer within low..high; what names the range in the message.
    int64_t integerIn(int64_t low, int64_t high) const;
    // An integer that fits a 32-bit payload word.
    int32_t word() const;
    double number() const;
    bool boolean() const;
    const std::string& string() const;
    bool isString() const { return value_->is_string(); }
    bool isInteger() const;

private:
    const Json* value_;
    std::string path_;
};

// "a string", "the number 2.5", "an object": what a value is, for messages.
std::string describe(const Json& value);

}  // namespace cgmscene
