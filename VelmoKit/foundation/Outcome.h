// The result of an async operation: a value or an error, carried between threads.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace Velmo {

struct Unit {
    bool operator==(const Unit &) const = default;
};

template<class T>
using ValueOf = std::conditional_t<std::is_void_v<T>, Unit, T>;

template<class T>
class Outcome {
public:
    using Value = ValueOf<T>;

    static Outcome success(Value value) { return Outcome(std::in_place_index<0>, std::move(value)); }
    static Outcome failure(std::exception_ptr error) { return Outcome(std::in_place_index<1>, std::move(error)); }

    bool isSuccess() const { return m_data.index() == 0; }
    std::exception_ptr error() const { return isSuccess() ? nullptr : std::get<1>(m_data); }

    // Returns the value or rethrows the error.
    Value take()
    {
        if (!isSuccess())
            std::rethrow_exception(std::get<1>(m_data));
        return std::move(std::get<0>(m_data));
    }

    // Returns a copy of the value or rethrows the error (for shared outcomes).
    Value get() const
    {
        if (!isSuccess())
            std::rethrow_exception(std::get<1>(m_data));
        return std::get<0>(m_data);
    }

private:
    template<std::size_t I, class V>
    Outcome(std::in_place_index_t<I> index, V &&v)
        : m_data(index, std::forward<V>(v))
    {
    }
    std::variant<Value, std::exception_ptr> m_data;
};

} // namespace Velmo
