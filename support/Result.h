#pragma once

#include <optional>
#include <string>
#include <utility>

// Why an operation failed, as the text the user sees.
struct Failure {
    std::string reason;
};

inline Failure fail(std::string reason)
{
    return Failure{std::move(reason)};
}

// The outcome of an operation that can fail: its value, or the reason it
// failed. The one error form of the layers below the screen; nothing there
// prints, the caller decides where the reason goes.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : held(std::move(value)) {}
    Result(Failure failure) : why(std::move(failure.reason)) {}

    bool ok() const { return held.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only for a result that is ok.
    const T& value() const { return *held; }
    T& value() { return *held; }
    // Empty for a result that is ok.
    const std::string& error() const { return why; }

private:
    std::optional<T> held;
    std::string why;
};

// The outcome of an operation that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed(true), why(std::move(failure.reason)) {}

    bool ok() const { return !failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return why; }

private:
    bool failed = false;
    std::string why;
};

using Status = Result<void>;
