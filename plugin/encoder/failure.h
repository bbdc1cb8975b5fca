// What a target remembers of a failure. A failure that leaves the stream
// well formed is noted for the object alone; one that leaves it broken
// (an element cut short, colours that could not be put back) also stops the
// target for good, so that no later result can pass a broken metafile off as
// a good one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cgmtarget.h"

namespace cgm {

// The first reason given wins: a refused hand-over stays the reason of an
// image whose clean-up meets further trouble.
inline int noteFailure(CgmTarget* target, int32_t reason) {
    if (target->lastFailure == CGM_FAILURE_NONE) target->lastFailure = reason;
    return 0;
}

inline int breakTarget(CgmTarget* target, int32_t reason) {
    if (target->failure == CGM_FAILURE_NONE) target->failure = reason;
    target->lastFailure = target->failure;
    return 0;
}

inline bool isBroken(const CgmTarget* target) { return target->failure != CGM_FAILURE_NONE; }

// A digest (64-bit FNV-1a) of what an object holds, which tells the object
// sent again from another one built at the same address. Taken only on the
// paths of a failed object and of its resend.
class ObjectCheck {
public:
    void add(const void* data, size_t count) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < count; ++i) value_ = (value_ ^ bytes[i]) * kPrime;
    }
    template <class Value>
    void addValue(const Value& value) {
        add(&value, sizeof value);
    }
    uint64_t value() const { return value_; }

private:
    static constexpr uint64_t kPrime = 0x100000001B3u;
    uint64_t value_ = 0xCBF29CE484222325u;
};

// Whether object is the one remembered as partly written, by type and
// address; its handler compares what it holds (resumeCheck).
inline bool isUnfinishedObject(const CgmTarget* target, const DrawObject* object) {
    return target->resumeType != 0 && target->resumeType == object->type && target->resumeObject == object;
}

// How far the object got in the call before when it is the same object
// sent again, 0 otherwise.
inline int64_t resumePoint(const CgmTarget* target, const DrawObject* object, uint64_t check) {
    return isUnfinishedObject(target, object) && target->resumeCheck == check ? target->resumeDone : 0;
}

// Remembers an object that failed with done of its elements (or string
// bytes) in the stream, unless the stream is broken; returns 0.
inline int rememberUnfinishedObject(CgmTarget* target, const DrawObject* object, uint64_t check, int64_t done) {
    if (isBroken(target)) return 0;
    target->resumeType = object->type;
    target->resumeObject = object;
    target->resumeCheck = check;
    target->resumeDone = done;
    return 0;
}

inline void forgetUnfinishedObject(CgmTarget* target) {
    target->resumeType = 0;
    target->resumeObject = nullptr;
    target->resumeCheck = 0;
    target->resumeDone = 0;
}

}  // namespace cgm
