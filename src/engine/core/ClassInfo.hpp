#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.hpp"
#include "engine/core/Value.hpp"

namespace ll {

class Component;
class Object;

// What a field resolves to when it names another object or component (or an entry of a list).
struct FieldRef {
    Object* object = nullptr;
    Component* component = nullptr;
};

enum class ArgKind { None, Int, Float, Bool, String };

struct OperationInfo {
    ArgKind arg = ArgKind::None;
    bool isStatic = false;
    std::function<Value(Component*, const Value&)> fn;
};

struct FieldInfo {
    bool isStatic = false;
    bool isReference = false;              // an object, a component or a list of them
    bool isList = false;                   // entries reached through an index
    ArgKind kind = ArgKind::None;          // what a plain field holds (None: no plain value)
    std::function<Value(Component*)> get;  // plain values (number, bool, text, enum)
    std::function<bool(Component*, const Value&)> set;
    std::function<FieldRef(Component*, int index)> ref;   // index -1: the field itself
    std::function<Value(Component*, int index)> listGet;  // entries of a list of plain values
    std::vector<std::string> enumNames;                   // names of an enumeration, by value
};

// The names of one component class: its operations and fields, statics included.
struct ClassInfo {
    std::string name;
    bool registered = false;  // its layer's list named it; a class left out has no names
    std::map<std::string, OperationInfo, std::less<>> operations;
    std::map<std::string, FieldInfo, std::less<>> fields;
    const OperationInfo* operation(std::string_view n) const {
        auto it = operations.find(n);
        return it == operations.end() ? nullptr : &it->second;
    }
    const FieldInfo* field(std::string_view n) const {
        auto it = fields.find(n);
        return it == fields.end() ? nullptr : &it->second;
    }
};

}  // namespace ll
