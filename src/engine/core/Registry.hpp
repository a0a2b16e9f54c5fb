/*
 * Turns C++ member pointers into operations and fields that are called, read and written by name,
 * through a Component pointer and a Value. Reflect fills the ClassInfo that Registry keeps for a
 * class name: the templates in detail pick the conversions at compile time, and small lambdas hide
 * the member's type behind one signature. LL_REFLECT writes the function that fills one class, and
 * LL_REGISTER calls it. Until that call has run, a lookup by name finds no entry, or one that
 * Registry::of made without operations or fields.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/ClassInfo.hpp"
#include "engine/core/Object.hpp"

namespace ll {

// The one registry of class names, operations and fields. UI bindings, delayed calls by name,
// automation scripts and tests all go through it.
class Registry {
  public:
    static Registry& instance();
    ClassInfo& add(const std::string& name);
    const ClassInfo* find(std::string_view name) const;
    template <class T>
    static ClassInfo& of() {
        // The name is looked up once per class. The pointer stays good because the table holds
        // entries by unique_ptr, and a class registered later fills this same entry.
        static ClassInfo* info = &instance().add(T::kClassName);
        return *info;
    }
    // Extra "expect field" kinds that need another layer (physics adds kinematic and speed).
    using Probe = std::function<bool(const FieldRef&, Value& out)>;
    void addProbe(const std::string& kind, Probe p) { probes_[kind] = std::move(p); }
    // The pointer leads into a map node, so adding other kinds leaves it valid; adding the same
    // kind again replaces the function behind it.
    const Probe* probe(const std::string& kind) const {
        auto it = probes_.find(kind);
        return it == probes_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> classNames() const;

  private:
    // The transparent comparison lets find() search with a string_view without building a string.
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
    std::map<std::string, Probe> probes_;
};

namespace detail {
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Elem = T;
};

template <class T>
Value toValue(const T& v) {
    // bool has to be tested first, since it also counts as an integral type and would turn into an
    // int. Integers of any width go through int, so values beyond its range are not kept. A type
    // with no branch here, such as a vector or a matrix, gives an empty value.
    if constexpr (std::is_same_v<T, bool>)
        return v;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<int>(v);
    else if constexpr (std::is_integral_v<T>)
        return static_cast<int>(v);
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<float>(v);
    else if constexpr (std::is_convertible_v<T, std::string>)
        return std::string(v);
    else
        return std::monostate{};
}
// Returns false and leaves out untouched when the value does not fit the type, so a refused write
// keeps the field's old content.
template <class T>
bool fromValue(const Value& in, T& out) {
    if constexpr (std::is_same_v<T, bool>) {
        if (auto* b = std::get_if<bool>(&in)) return out = *b, true;
        if (isNumber(in)) return out = toNumber(in) != 0, true;
        return false;
    } else if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>) {
        if (!isNumber(in) && !std::holds_alternative<bool>(in)) return false;
        // The cast drops fractions: 2.7 written to an int is stored as 2.
        out = static_cast<T>(toNumber(in));
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto* s = std::get_if<std::string>(&in)) return out = *s, true;
        return false;
    } else {
        return false;
    }
}
template <class A>
constexpr ArgKind argKind() {
    using D = std::decay_t<A>;
    // Works on the decayed type, so a const std::string& parameter counts as String. Unlike
    // valueKind, which answers None, it also gives String for types it does not know.
    if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return ArgKind::Float;
    else
        return ArgKind::String;
}
// The kind toValue gives a plain value of type T.
template <class T>
constexpr ArgKind valueKind() {
    // The branches follow toValue's order and conditions; change the two together, or a field
    // would announce one kind and deliver another.
    if constexpr (std::is_same_v<T, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
        return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<T>)
        return ArgKind::Float;
    else if constexpr (std::is_convertible_v<T, std::string>)
        return ArgKind::String;
    else
        return ArgKind::None;
}
template <class T>
FieldRef refOf(const T& v) {
    FieldRef r;
    if constexpr (IsHandle<T>::value) {
        using U = typename IsHandle<T>::Target;
        // An empty handle, or one whose target is destroyed, leaves both pointers of the result at
        // their defaults. For a component, its object is filled in as well.
        if (U* p = v.get()) {
            if constexpr (std::is_base_of_v<Object, U>)
                r.object = p;
            else {
                r.component = p;
                r.object = &p->object();
            }
        }
    }
    return r;
}
}  // namespace detail

// Fills a ClassInfo: Reflect<GamePlayScript> r; r.op("ShowGameOver", &GamePlayScript::ShowGameOver);
template <class C>
class Reflect {
  public:
    // Adds to the entry that is already there if the name is known, so operations and fields from
    // an earlier pass remain unless they are named again.
    explicit Reflect(Registry& reg) : info_(reg.add(C::kClassName)) { info_.registered = true; }

    // B may be a base of C, so inherited methods can be named too. The stored function casts the
    // component to C without a check: the caller must pass a component of this class. Naming an
    // operation twice keeps the later one.
    template <class R, class B, class... A, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    Reflect& op(const char* name, R (B::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take no argument or one");
        OperationInfo o;
        if constexpr (sizeof...(A) == 1) o.arg = detail::argKind<std::tuple_element_t<0, std::tuple<A...>>>();
        o.fn = [fn](Component* c, const Value& v) -> Value {
            return callWith<R, A...>(static_cast<C*>(c), fn, v);
        };
        info_.operations[name] = std::move(o);
        return *this;
    }
    // A pointer to a const method is a different type, so it needs an overload of its own.
    template <class R, class B, class... A, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    Reflect& op(const char* name, R (B::*fn)(A...) const) {
        static_assert(sizeof...(A) <= 1, "operations take no argument or one");
        OperationInfo o;
        if constexpr (sizeof...(A) == 1) o.arg = detail::argKind<std::tuple_element_t<0, std::tuple<A...>>>();
        o.fn = [fn](Component* c, const Value& v) -> Value {
            return callWith<R, A...>(static_cast<C*>(c), fn, v);
        };
        info_.operations[name] = std::move(o);
        return *this;
    }
    // For static members and free functions: the component is ignored, so the stored function does
    // not need one.
    template <class R, class... A>
    Reflect& op(const char* name, R (*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take no argument or one");
        OperationInfo o;
        o.isStatic = true;
        if constexpr (sizeof...(A) == 1) o.arg = detail::argKind<std::tuple_element_t<0, std::tuple<A...>>>();
        o.fn = [fn](Component*, const Value& v) -> Value { return callStatic<R, A...>(fn, v); };
        info_.operations[name] = std::move(o);
        return *this;
    }
    // Members of C or of one of its bases.
    template <class T, class B, class = std::enable_if_t<std::is_base_of_v<B, C>>>
    Reflect& field(const char* name, T B::*m, std::vector<std::string> enumNames = {}) {
        // The accessor returns the address of the member inside the given component, so reads and
        // writes reach the live field and not a copy.
        FieldInfo f = makeField<T>([m](Component* c) -> T* { return &(static_cast<C*>(c)->*m); });
        f.enumNames = std::move(enumNames);
        info_.fields[name] = std::move(f);
        return *this;
    }
    template <class T>
    Reflect& field(const char* name, T* staticField, std::vector<std::string> enumNames = {}) {
        // The pointer itself is captured, so the variable must live as long as the registry entry.
        FieldInfo f = makeField<T>([staticField](Component*) -> T* { return staticField; });
        f.isStatic = true;
        f.enumNames = std::move(enumNames);
        info_.fields[name] = std::move(f);
        return *this;
    }

  private:
    // R and A are named by the caller and F is deduced, so one body serves const and non-const
    // methods.
    template <class R, class... A, class F>
    static Value callWith(C* c, F fn, const Value& v) {
        if constexpr (sizeof...(A) == 0) {
            // The comma runs the void method first and then supplies the empty Value that the
            // common signature asks for.
            if constexpr (std::is_void_v<R>)
                return (c->*fn)(), Value{};
            else
                return detail::toValue((c->*fn)());
        } else {
            // Starts as zero, false or empty, and fromValue's answer is not looked at: a text
            // passed to an int operation still makes the call, with 0. The decayed local also
            // gives reference parameters something to bind to.
            std::decay_t<std::tuple_element_t<0, std::tuple<A...>>> a{};
            detail::fromValue(v, a);
            if constexpr (std::is_void_v<R>)
                return (c->*fn)(a), Value{};
            else
                return detail::toValue((c->*fn)(a));
        }
    }
    template <class R, class... A, class F>
    static Value callStatic(F fn, const Value& v) {
        if constexpr (sizeof...(A) == 0) {
            if constexpr (std::is_void_v<R>)
                return fn(), Value{};
            else
                return detail::toValue(fn());
        } else {
            std::decay_t<std::tuple_element_t<0, std::tuple<A...>>> a{};
            detail::fromValue(v, a);
            if constexpr (std::is_void_v<R>)
                return fn(a), Value{};
            else
                return detail::toValue(fn(a));
        }
    }
    // Sorts a field into one of three shapes: a handle, a list or a plain value. Only the
    // accessors that suit the shape are filled in, so callers have to look at isReference and
    // isList before they use one.
    template <class T, class Access>
    static FieldInfo makeField(Access access) {
        FieldInfo f;
        if constexpr (detail::IsHandle<T>::value) {
            // Handles get neither get nor set here: they can be followed through ref but not
            // written by name.
            f.isReference = true;
            f.ref = [access](Component* c, int) { return detail::refOf(*access(c)); };
        } else if constexpr (detail::IsVector<T>::value) {
            using E = typename detail::IsVector<T>::Elem;
            f.isList = true;
            if constexpr (detail::IsHandle<E>::value) {
                f.isReference = true;
                f.ref = [access](Component* c, int i) {
                    auto& v = *access(c);
                    // A list of three handles answers for 0 to 2; other indexes give an empty
                    // reference.
                    if (i < 0 || static_cast<size_t>(i) >= v.size()) return FieldRef{};
                    return detail::refOf(v[i]);
                };
            } else {
                // a list of plain values: its size as the value, entries through an index
                f.kind = detail::valueKind<E>();
                // The kind set above describes the entries, while get gives the count: a list of
                // three strings has kind String and reads as 3. There is no set, so lists are
                // read-only by name.
                f.get = [access](Component* c) -> Value { return static_cast<int>(access(c)->size()); };
                f.listGet = [access](Component* c, int i) -> Value {
                    auto& v = *access(c);
                    if (i < 0 || static_cast<size_t>(i) >= v.size()) return std::monostate{};
                    return detail::toValue(v[i]);
                };
            }
        } else {
            f.kind = detail::valueKind<T>();
            f.get = [access](Component* c) { return detail::toValue(*access(c)); };
            // The result tells whether the value was taken. For a type without a conversion it is
            // false for every value, and get gives an empty one.
            f.set = [access](Component* c, const Value& v) { return detail::fromValue(v, *access(c)); };
        }
        return f;
    }
    ClassInfo& info_;
};

// Defined here because it needs the complete Registry, which itself builds on the component
// header. Code that uses classInfo() of a component class therefore needs this header.
template <class Derived, class Base>
const ClassInfo& ComponentOf<Derived, Base>::classInfo() const {
    return Registry::of<Derived>();
}

}  // namespace ll

// Names a component class's operations and fields:
//   LL_REFLECT(GamePlayScript) { r.op("ShowGameOver", &GamePlayScript::ShowGameOver); }
// It defines ll::llRegister_GamePlayScript(Registry&), which the layer's list of classes calls
// (LL_REGISTER) from the game's set-up, so a layer can be a static library.
#define LL_REFLECT(C)                    \
    namespace ll {                       \
    void llReflect_##C(Reflect<C>& r);   \
    void llRegister_##C(Registry& reg) { \
        Reflect<C> r(reg);               \
        llReflect_##C(r);                \
    }                                    \
    }                                    \
    void ll::llReflect_##C([[maybe_unused]] Reflect<C>& r)

// One line of a layer's list of classes, in a function of namespace ll.
#define LL_REGISTER(C, reg)             \
    do {                                \
        void llRegister_##C(Registry&); \
        llRegister_##C(reg);            \
    } while (false)
