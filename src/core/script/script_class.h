// Descriptions of the native classes and routines the host offers to scripts.
#pragma once

#include "core/script/script_value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

class Runtime;

struct ParamSpec {
    const TypeInfo *type = nullptr; // nullptr: any value
    bool byRef = false;             // var parameter: the argument is a Ref value
};

// Native code: self is null for free routines and constructors.
using NativeFn = std::function<Value(Runtime &, Object *self, std::vector<Value> &args)>;
using NativeSetter =
    std::function<void(Runtime &, Object *self, std::vector<Value> &args, const Value &value)>;

struct MethodInfo {
    std::string name; // upper-case
    std::vector<ParamSpec> params;
    int minArgs = 0;
    const TypeInfo *result = nullptr; // nullptr: a procedure
    NativeFn fn;
};

struct PropertyInfo {
    std::string name; // upper-case
    const TypeInfo *type = nullptr;
    std::vector<const TypeInfo *> indexTypes; // indexed properties (Strings[i], Values[s])
    bool isDefault = false;                   // List[i] means List.Strings[i]
    NativeFn getter;
    NativeSetter setter; // empty: read-only
};

struct ClassInfo {
    std::string name; // as scripts write it, e.g. "TStringList"
    const ClassInfo *parent = nullptr;
    const TypeInfo *type = nullptr;    // the class type of variables
    const TypeInfo *refType = nullptr; // the class name used as a value
    std::vector<MethodInfo> methods;
    std::vector<PropertyInfo> properties;
    MethodInfo constructor; // fn empty: scripts cannot create it

    const MethodInfo *FindMethod(const std::string &upper) const;
    const PropertyInfo *FindProperty(const std::string &upper) const;
    const PropertyInfo *DefaultProperty() const;
    bool InheritsFrom(const ClassInfo *other) const;
};

// Script exceptions: Exception and its descendants carry a message.
class ExceptionObject : public Object {
public:
    ExceptionObject(const ClassInfo *cls, std::string message)
        : Object(cls), message(std::move(message))
    {
    }
    std::string message;
};

} // namespace vellum::core::script
