// TEXT, RESTRICTED TEXT and APPEND TEXT, collected into blocks (text.h).
#include <algorithm>

#include "render/fonts.h"
#include "render/handlers.h"
#include "render/interpreter.h"
#include "render/parameters.h"
#include "render/text.h"

namespace cgmrender {

namespace {

// The string's characters as its character sets give them (none for a
// string of escape sequences alone); the bytes read as Latin-1 where the
// element's data did not decode whole.
std::u32string charactersOf(const cgmread::Element& element, const std::string& bytes) {
    if (element.decoded) return element.characters;
    std::u32string latin1;
    latin1.reserve(bytes.size());
    for (const char c : bytes) latin1.push_back(static_cast<unsigned char>(c));
    return latin1;
}

// Counted before a run's font is known, so Symbol's empty places count.
bool countedCharacter(char32_t character) { return drawnCharacter(character, false); }

}  // namespace

std::optional<TextRun> TextSession::run(const cgmread::Element& element, const std::string& bytes) {
    std::optional<std::u32string> kept = spend(element, charactersOf(element, bytes));
    if (!kept) return std::nullopt;
    const TextAttributes& attributes = interpreter_.state().text;
    return TextRun{std::move(*kept), attributes, interpreter_.resolve(attributes.colour, element)};
}

// The characters of a piece that the picture's budget still allows.
std::optional<std::u32string> TextSession::spend(const cgmread::Element& element, std::u32string characters) {
    if (charactersLeft_ == 0) {
        warnSpent(element, characters);
        return std::nullopt;
    }
    size_t kept = 0;
    int64_t count = 0;
    for (; kept < characters.size(); ++kept) {
        if (!countedCharacter(characters[kept])) continue;
        if (count == charactersLeft_) break;
        ++count;
    }
    charactersLeft_ -= std::max<int64_t>(count, 1);
    warnSpent(element, std::u32string_view(characters).substr(kept));
    characters.resize(kept);
    return characters;
}

void TextSession::warnSpent(const cgmread::Element& element, std::u32string_view dropped) {
    const auto count = std::count_if(dropped.begin(), dropped.end(), countedCharacter);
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
