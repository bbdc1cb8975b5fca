// What the decoder's sources share: reading parameters by letter, and the
// problem messages about data lengths. Not part of the reader's interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reader/byte_reader.h"
#include "reader/decoder.h"

namespace cgmread::detail {

// Reads one parameter named by its letter (see element_table.cpp).
bool readParameter(char letter, ByteReader& reader, const DecoderState& state, Value& value);

// Reads the parameters of letters, in order, until the data ends when they
// hold a '*'. False when the data ended inside them.
bool readParameters(std::string_view letters, ByteReader& reader, const DecoderState& state,
                    std::vector<Value>& values);

// Reads a string: a count byte, or 255 and then 16-bit segment lengths whose
// bit 15 announces a further segment.
bool readString(ByteReader& reader, std::string& text);

void addProblem(Element& element, const std::string& message);
void reportTooShort(Element& element);
void reportLeftOver(Element& element, size_t leftOver);

void decodeCellArray(Element& element, const DecoderState& state, const DecoderOptions& options);
void decodeApplicationData(Element& element, const DecoderState& state);
// Elements whose letters hold 'Q', a structured data record.
void decodeWithRecords(Element& element, const DecoderState& state);

}  // namespace cgmread::detail
