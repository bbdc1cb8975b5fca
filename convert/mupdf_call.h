// MuPDF reports errors with setjmp and longjmp, which must never cross C++
// frames: calls into MuPDF from the converter's C++ code go through
// guarded(), which turns a MuPDF error into a C++ exception, and device
// callbacks go through Guard, which turns a C++ exception back into a
// MuPDF error at the border.
#pragma once

#include <mupdf/fitz.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace cgmconvert {

struct MupdfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs call under a MuPDF error handler of its own; false when it failed.
template <class F>
bool succeeds(fz_context* context, F& call) {
    volatile bool done = true;
    fz_try(context) call();
    fz_catch(context) done = false;
    return done;
}

template <class F>
auto guarded(fz_context* context, F call) -> decltype(call()) {
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
        if (!succeeds(context, call)) throw MupdfError(fz_caught_message(context));
    } else {
        Result result{};
        auto store = [&] { result = call(); };
        if (!succeeds(context, store)) throw MupdfError(fz_caught_message(context));
        return result;
    }
}

template <auto Callback>
struct Guard;

template <class Result, class... Args, Result (*Callback)(fz_context*, fz_device*, Args...)>
struct Guard<Callback> {
    static Result call(fz_context* context, fz_device* device, Args... args) {
        char message[256];
        try {
            return Callback(context, device, args...);
        } catch (const std::exception& error) {
            std::snprintf(message, sizeof message, "%s", error.what());
        }
        fz_throw(context, FZ_ERROR_GENERIC, "%s", message);
    }
};

// MuPDF objects that are dropped when they go out of scope.
template <class T, auto Drop>
struct MupdfDrop {
    fz_context* context;
    void operator()(T* object) const { Drop(context, object); }
};
template <class T, auto Drop>
using MupdfHold = std::unique_ptr<T, MupdfDrop<T, Drop>>;
using PixmapHold = MupdfHold<fz_pixmap, fz_drop_pixmap>;
using PathHold = MupdfHold<fz_path, fz_drop_path>;
using DeviceHold = MupdfHold<fz_device, fz_drop_device>;
using FontHold = MupdfHold<fz_font, fz_drop_font>;
using BufferHold = MupdfHold<fz_buffer, fz_drop_buffer>;
using StreamHold = MupdfHold<fz_stream, fz_drop_stream>;
using XmlHold = MupdfHold<fz_xml, fz_drop_xml>;
using LinkHold = MupdfHold<fz_link, fz_drop_link>;
using PageHold = MupdfHold<fz_page, fz_drop_page>;
using ListHold = MupdfHold<fz_display_list, fz_drop_display_list>;

}  // namespace cgmconvert
