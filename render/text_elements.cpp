// TEXT, RESTRICTED TEXT and APPEND TEXT, collected into blocks (text.h).
#include <algorithm>

#include "render/fonts.h"
#include "render/handlers.h"
#include "render/interpreter.h"
#include "render/parameters.h"
#include "render/text.h"

namespace cgmrender {

namespace {

// The bytes drawn, read as Latin-1: the characters that the string's
// character sets give, where every one of them is a Latin-1 character;
// otherwise the bytes as they are.
std::string latin1Of(const cgmread::Element& element, const std::string& bytes) {
    if (element.characters.empty() || cgmread::sameAsLatin1(bytes, element.characters)) return bytes;
    std::string latin1;
    for (const char32_t character : element.characters) {
        if (character > 0xFF) return bytes;
        latin1.push_back(static_cast<char>(character));
    }
    return latin1;
}

}  // namespace

std::optional<TextRun> TextSession::run(const cgmread::Element& element, const std::string& bytes) {
    std::optional<std::string> kept = spend(element, latin1Of(element, bytes));
    if (!kept) return std::nullopt;
    const TextAttributes& attributes = interpreter_.state().text;
    return TextRun{std::move(*kept), attributes, interpreter_.resolve(attributes.colour, element)};
}

// The bytes of a piece that the picture's budget still allows.
std::optional<std::string> TextSession::spend(const cgmread::Element& element, const std::string& bytes) {
    if (charactersLeft_ == 0) {
        warnSpent(element, bytes);
        return std::nullopt;
    }
    size_t kept = 0;
    int64_t count = 0;
    for (; kept < bytes.size(); ++kept) {
        if (!drawnByte(static_cast<unsigned char>(bytes[kept]), false)) continue;
        if (count == charactersLeft_) break;
        ++count;
    }
    charactersLeft_ -= std::max<int64_t>(count, 1);
    warnSpent(element, std::string_view(bytes).substr(kept));
    return bytes.substr(0, kept);
}

void TextSession::warnSpent(const cgmread::Element& element, std::string_view dropped) {
    const auto count = std::count_if(dropped.begin(), dropped.end(),
                                     [](char c) { return drawnByte(static_cast<unsigned char>(c), false); });
    if (count == 0) return;
    interpreter_.warn(element, "the picture's budget of " + std::to_string(budget_) +
                                   " laid-out characters is spent; " + std::to_string(count) +
                                   (count == 1 ? " character is" : " characters are") + " not drawn");
}

void TextSession::begin(const cgmread::Element& element, const cgmread::Point& position,
                        std::optional<cgmread::Point> box, bool final, const std::string& bytes) {
    if (block_) interrupt(element);
    block_ = TextBlock{
        element.offset(), position, interpreter_.state().text, box, interpreter_.state().restrictedTextType, {}};
    if (std::optional<TextRun> first = run(element, bytes)) block_->runs.push_back(std::move(*first));
    if (final) draw();
}

void TextSession::append(const cgmread::Element& element, bool final, const std::string& bytes) {
    if (!block_) return interpreter_.warn(element, "no unfinished TEXT to continue; not drawn");
    if (std::optional<TextRun> piece = run(element, bytes)) block_->runs.push_back(std::move(*piece));
    if (final) draw();
}

void TextSession::interrupt(const cgmread::Element& element) {
    interpreter_.warnAt(block_->offset, "TEXT: not finished by a final APPEND TEXT before the " + element.name() +
                                            " at offset " + std::to_string(element.offset()) + "; drawn as it stands");
    draw();
}

void TextSession::endPicture() {
    if (!block_) return;
    interpreter_.warnAt(block_->offset,
                        "TEXT: not finished by a final APPEND TEXT when the picture ends; "
                        "drawn as it stands");
    draw();
}

void TextSession::draw() {
    drawTextBlock(interpreter_, *block_);
    block_.reset();
}

namespace {

bool finalFlag(const Element& element, size_t at) {
    int64_t flag = 1;
    integerAt(element, at, flag);
    return flag != 0;
}

}  // namespace

// TEXT: class 4, id 4; position, final flag, string.
void drawText(Interpreter& interpreter, const Element& element) {
    cgmread::Point position;
    const std::string* bytes = textAt(element, 2);
    if (!pointAt(element, 0, position) || bytes == nullptr) return;
    if (!interpreter.checkPoints(element, std::span(&position, 1))) return;
    interpreter.text().begin(element, position, std::nullopt, finalFlag(element, 1), *bytes);
}

// RESTRICTED TEXT: class 4, id 5; the width and height of the box the text
// must fit, then as TEXT. The RESTRICTED TEXT TYPE says how it fits.
void drawRestrictedText(Interpreter& interpreter, const Element& element) {
    cgmread::Point box;
    cgmread::Point position;
    const std::string* bytes = textAt(element, 4);
    if (!numberAt(element, 0, box.x) || !numberAt(element, 1, box.y) || !pointAt(element, 2, position) ||
        bytes == nullptr) {
        return;
    }
    if (!interpreter.checkPoints(element, std::span(&position, 1))) return;
    interpreter.text().begin(element, position, box, finalFlag(element, 3), *bytes);
}

// APPEND TEXT: class 4, id 6; final flag, string.
void drawAppendText(Interpreter& interpreter, const Element& element) {
    const std::string* bytes = textAt(element, 1);
    if (bytes == nullptr) return;
    interpreter.text().append(element, finalFlag(element, 0), *bytes);
}

}  // namespace cgmrender
