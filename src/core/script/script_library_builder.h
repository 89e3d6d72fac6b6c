// Internal: helpers that fill the script library (types, classes, routines).
#pragma once

#include "core/script/script_library.h"

#include <string>

namespace vellum::core::script {

struct LibraryBuilder {
    ScriptLibrary &lib;

    TypeInfo *NewType(TypeKind kind, const std::string &name);
    void Alias(const std::string &name, const TypeInfo *type);
    ClassInfo *NewClass(const std::string &name, const ClassInfo *parent);
    void Constant(const std::string &name, Value value, const TypeInfo *type);
    // Parameter letters: s string, i integer, f float, b Boolean, c char, d date-time, v any,
    // a array of const; upper case for var parameters; '?' before the optional ones.
    // Result letters likewise, empty for procedures.
    std::vector<ParamSpec> Params(const std::string &signature, int &minArgs) const;
    const TypeInfo *ResultType(const std::string &letter) const;
    void Routine(const std::string &name, const std::string &params, const std::string &result,
                 NativeFn fn);
    void Method(ClassInfo *cls, const std::string &name, const std::string &params,
                const std::string &result, NativeFn fn);
    void Property(ClassInfo *cls, const std::string &name, const TypeInfo *type, NativeFn getter,
                  NativeSetter setter = {}, std::vector<const TypeInfo *> indexes = {},
                  bool isDefault = false);

    void AddTypes();
    void AddRoutines();
    void AddClasses();        // TObject, exceptions, TStringList, TForm, TApplication
    void AddDatasetClasses(); // TDataSet, TField
};

} // namespace vellum::core::script
