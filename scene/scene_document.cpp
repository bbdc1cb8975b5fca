#include "scene/scene_document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "scene/point_lists.h"
#include "scene/scene.h"

namespace cgmscene {

namespace {

// The parser met a packed list's stand-in where the packing pass did not
// expect one: the text is read again as it stands.
struct PackedListsMisplaced {};

struct Location {
    size_t line;
    size_t column;
};

// The line and column of the character before byte offset position, counted
// as the parser counts them in its own messages.
Location locate(std::string_view text, size_t position) {
    const size_t end = std::min(position, text.size());
    const auto first = text.begin();
    const size_t lines = static_cast<size_t>(std::count(first, first + static_cast<std::ptrdiff_t>(end), '\n'));
    const size_t lineStart = end == 0 ? 0 : text.rfind('\n', end - 1);
    const size_t column = lineStart == std::string::npos ? end : end - lineStart - 1;
    return {lines + 1, std::max<size_t>(column, 1)};
}

// The parser's message names the last token it read, which may be a whole
// string of the file: keep a readable prefix of it.
std::string cutLastToken(const std::string& message) {
    static const std::string kLastRead = "last read: '";
    const size_t start = message.find(kLastRead);
    if (start == std::string::npos) return message;
    const size_t tokenStart = start + kLastRead.size();
    const size_t tokenEnd = message.rfind('\'');
    if (tokenEnd == std::string::npos || tokenEnd < tokenStart) return message;
    return message.substr(0, tokenStart) + readablePrefix(message.substr(tokenStart, tokenEnd - tokenStart)) +
           message.substr(tokenEnd);
}

// "bars.json:3:5: invalid JSON: syntax error while parsing object - unexpected '}'",
// from the parser's "[json.exception.parse_error.101] parse error at line 3,
// column 5: syntax error ...".
std::string syntaxMessage(const std::string& source, const std::string& what, size_t byte) {
    unsigned line = 0;
    unsigned column = 0;
    int consumed = 0;
    const size_t at = what.find("at line ");
    if (at != std::string::npos &&
        std::sscanf(what.c_str() + at, "at line %u, column %u: %n", &line, &column, &consumed) == 2 && consumed > 0)
        return source + ":" + std::to_string(line) + ":" + std::to_string(column) +
               ": invalid JSON: " + cutLastToken(what.substr(at + static_cast<size_t>(consumed)));
    return source + ": invalid JSON at byte " + std::to_string(byte) + ": " + cutLastToken(what);
}

// Builds the document from the parser's events. Each open array or object
// is a frame; the path of a value is built from the frames only when a
// message needs it.
class DocumentBuilder {
public:
    // packed: the point lists packed ahead of the parser from the text it
    // reads, or nullptr.
    DocumentBuilder(Json& root, std::string_view text, const std::string& source, PackedPointLists* packed,
                    SceneMembers* members)
        : root_(root), text_(text), source_(source), prepacked_(packed), members_(members) {}

    // Every packed list found its member: the document is the text's.
    bool usedEveryPackedList() const { return prepacked_ == nullptr || nextMember_ == prepacked_->members.size(); }

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) {
        return placePackedList() || coordinate(value) || put(Json(value));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return placePackedList() || (value <= uint64_t{INT32_MAX} && coordinate(static_cast<int64_t>(value))) ||
               put(Json(value));
    }
    bool number_float(Json::number_float_t value, const std::string&) { return put(Json(value)); }
    bool string(std::string& value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t& value) { return put(Json::binary(value)); }

    bool start_object(size_t) {
        enter();
        unpack();
        Json* object = place(Json(Json::value_t::object));
        frames_.push_back({object, nullptr, nullptr});
        return true;
    }
    bool key(std::string& name) {
        Frame& frame = frames_.back();
        auto [member, added] = frame.value->get_ref<Json::object_t&>().emplace(std::move(name), nullptr);
        if (!added) throw SceneError(duplicateMessage(member->first));
        frame.member = &member->second;
        frame.key = &member->first;
        if (prepacked_ != nullptr && *frame.key == "points") takePackedList();
        if (frames_.size() == 1 && *frame.key == "objects") streaming_ = members_ != nullptr && pictureRead_;
        return true;
    }
    bool end_object() {
        frames_.pop_back();
        completed();
        return true;
    }
    bool start_array(size_t) {
        if (packing_ && !inPoint_) {
            inPoint_ = true;
            got_ = 0;
            return true;
        }
        enter();
        unpack();
        const bool points = !frames_.empty() && frames_.back().key != nullptr && *frames_.back().key == "points";
        Json* array = place(Json(Json::value_t::array));
        frames_.push_back({array, nullptr, nullptr});
        packing_ = points;
        return true;
    }
    bool end_array() {
        if (packing_ && inPoint_ && got_ == 2) {
            const int32_t pair[2] = {coords_[0], coords_[1]};
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pair);
            packed_.insert(packed_.end(), bytes, bytes + sizeof pair);
            inPoint_ = false;
            return true;
        }
        if (packing_ && !inPoint_) finishPacking();
        unpack();
        frames_.pop_back();
        completed();
        return true;
    }
    [[noreturn]] bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
        if (dynamic_cast<const Json::parse_error*>(&error) != nullptr)
            throw SceneError(syntaxMessage(source_, error.what(), position));
        const Location at = locate(text_, position);
        throw SceneError(source_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                         ": invalid JSON: " + plainMessage(error));
    }

private:
    struct Frame {
        Json* value;
        Json* member;            // in an object: the member being read
        const std::string* key;  // and its key
    };

    // Deeper nesting describes no scene, and would cost stack in every
    // recursive walk over the document.
    void enter() {
        if (pendingList_ != kNotPacked) throw PackedListsMisplaced{};
        if (frames_.size() >= kMaxSceneNesting)
            throw SceneError(source_ + ": " + pathOfNewValue() + ": arrays and objects nested deeper than " +
                             std::to_string(kMaxSceneNesting) + " levels");
    }

    void takePackedList() {
        if (nextMember_ >= prepacked_->members.size()) throw PackedListsMisplaced{};
        pendingList_ = prepacked_->members[nextMember_++];
    }

    // The number the packing pass left in a packed list's place.
    bool placePackedList() {
        if (pendingList_ == kNotPacked) return false;
        place(Json::binary(std::move(prepacked_->lists[pendingList_]), kPackedPointsSubtype));
        pendingList_ = kNotPacked;
        return true;
    }

    static std::string plainMessage(const nlohmann::detail::exception& error) {
        const std::string what = error.what();
        const size_t quote = what.find('\'');
        if (error.id == 406 && quote != std::string::npos) {
            const std::string number = what.substr(quote + 1, what.rfind('\'') - quote - 1);
            return "the number " + readablePrefix(number) + " is beyond the range of a double";
        }
        const size_t bracket = what.find("] ");
        return readablePrefix(bracket == std::string::npos ? what : what.substr(bracket + 2));
    }

    // While a "points" array holds nothing but pairs of 32-bit integers its
    // points go to packed_; anything else turns them back into JSON arrays
    // first, so that the document is what the text says.
    bool coordinate(int64_t value) {
        if (!packing_ || !inPoint_ || got_ == 2 || value < INT32_MIN || value > INT32_MAX) return false;
        coords_[got_++] = static_cast<int32_t>(value);
        return true;
    }

    void finishPacking() {
        packing_ = false;
        if (packed_.empty()) return;
        *frames_.back().value = Json::binary(std::move(packed_), kPackedPointsSubtype);
        packed_ = {};
    }

    void unpack() {
        if (!packing_) return;
        packing_ = false;
        Json& array = *frames_.back().value;
        const size_t count = packed_.size() / sizeof(int32_t[2]);
        array.get_ref<Json::array_t&>().reserve(count + (inPoint_ ? 1 : 0));
        for (size_t i = 0; i < count; ++i) {
            int32_t pair[2];
            std::memcpy(pair, packed_.data() + i * sizeof pair, sizeof pair);
            array.push_back(Json::array({pair[0], pair[1]}));
        }
        packed_ = {};
        if (!inPoint_) return;
        inPoint_ = false;
        array.push_back(Json(Json::value_t::array));
        Json& point = array.back();
        for (int i = 0; i < got_; ++i) point.push_back(coords_[i]);
        frames_.push_back({&point, nullptr, nullptr});
    }

    bool put(Json value) {
        if (pendingList_ != kNotPacked) throw PackedListsMisplaced{};
        unpack();
        place(std::move(value));
        completed();
        return true;
    }

    // A value was completed in the innermost frame: the scene's picture, or
    // one of its objects, is handed on as soon as it is whole.
    void completed() {
        if (members_ == nullptr || frames_.empty()) return;
        const Frame& frame = frames_.back();
        if (frames_.size() == 1 && frame.key != nullptr && *frame.key == "picture" && !pictureRead_) {
            pictureRead_ = true;
            members_->picture(root_);
        } else if (frames_.size() == 2 && streaming_ && *frames_[0].key == "objects" && frame.value->is_array()) {
            Json& object = frame.value->back();
            members_->object(root_, object, frame.value->size() - 1);
            object = nullptr;  // read: only its place is kept, for the paths of later objects
        }
    }

    Json* place(Json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Frame& frame = frames_.back();
        if (frame.value->is_array()) {
            frame.value->push_back(std::move(value));
            return &frame.value->back();
        }
        *frame.member = std::move(value);
        return frame.member;
    }

    // "objects[1].circle: the field \"radius\" is given twice": the path of
    // the innermost object, in the form Field uses.
    std::string duplicateMessage(const std::string& key) const {
        const std::string path = pathOfFrames(frames_.size());
        return source_ + ": " + (path.empty() ? "" : path + ": ") + "the field \"" + readablePrefix(key) +
               "\" is given twice";
    }

    // The path of the value held by frame count - 1, in the form Field uses.
    std::string pathOfFrames(size_t count) const {
        std::string path;
        for (size_t i = 0; i + 1 < count; ++i) appendStep(path, frames_[i], frames_[i].value->size() - 1);
        return path;
    }

    // The path of the value about to be placed in the innermost frame.
    std::string pathOfNewValue() const {
        std::string path = pathOfFrames(frames_.size());
        if (!frames_.empty()) appendStep(path, frames_.back(), frames_.back().value->size());
        return path;
    }

    static void appendStep(std::string& path, const Frame& frame, size_t index) {
        if (frame.value->is_array())
            path += "[" + std::to_string(index) + "]";
        else if (frame.key != nullptr)
            path += (path.empty() ? "" : ".") + *frame.key;
    }

    Json& root_;
    std::string_view text_;
    const std::string& source_;
    std::vector<Frame> frames_;
    bool packing_ = false;  // the innermost open array is a "points" list held in packed_
    bool inPoint_ = false;  // a point of it is open, with got_ coordinates so far
    int got_ = 0;
    int32_t coords_[2] = {0, 0};
    std::vector<uint8_t> packed_;
    PackedPointLists* prepacked_ = nullptr;
    size_t nextMember_ = 0;            // the next "points" member's entry in prepacked_->members
    size_t pendingList_ = kNotPacked;  // the packed list that the next value stands for
    SceneMembers* members_ = nullptr;
    bool pictureRead_ = false;  // the picture was handed to members_
    bool streaming_ = false;    // the root's "objects" are handed to members_ one by one
};

Json parseText(std::string_view text, const std::string& source, PackedPointLists* packed, SceneMembers* members) {
    Json root;
    DocumentBuilder builder(root, text, source, packed, members);
    Json::sax_parse(text, &builder);
    if (!builder.usedEveryPackedList()) throw PackedListsMisplaced{};
    return root;
}

}  // namespace

Json parseSceneDocument(std::string_view text, const std::string& source, SceneMembers* members) {
    PackedPointLists packed = packPointLists(text);
    if (packed.usable && !packed.lists.empty()) {
        // A mistake anywhere is reported from the text as written, with its
        // own lines and columns.
        try {
            return parseText(packed.text, source, &packed, members);
        } catch (const SceneError&) {
        } catch (const PackedListsMisplaced&) {
        }
        if (members != nullptr) members->restart();
    }
    return parseText(text, source, nullptr, members);
}

}  // namespace cgmscene
