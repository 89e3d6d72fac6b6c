// The predefined types, classes, constants and native routines every script sees.
#pragma once

#include "core/script/script_class.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vellum::core::script {

struct NativeRoutine {
    std::string name; // as written
    std::vector<ParamSpec> params;
    int minArgs = 0;
    const TypeInfo *result = nullptr;
    NativeFn fn;
};

class ScriptLibrary {
public:
    static const ScriptLibrary &Instance();

    const TypeInfo *FindType(const std::string &upper) const;
    const ClassInfo *FindClass(const std::string &upper) const;
    const NativeRoutine *FindRoutine(const std::string &upper) const;
    const Value *FindConstant(const std::string &upper, const TypeInfo **type) const;

    const TypeInfo *voidType, *integerType, *int64Type, *byteType, *wordType, *cardinalType,
        *doubleType, *currencyType, *dateTimeType, *booleanType, *charType, *stringType,
        *variantType, *nilType, *openArrayType, *stringArrayType;
    const ClassInfo *objectClass, *exceptionClass, *stringListClass, *datasetClass, *fieldClass,
        *formClass, *applicationClass;
    const TypeInfo *locateOptionsType, *datasetStateType;

    // The names of the routines and classes as scripts write them, for the editor's completion.
    std::vector<std::string> CompletionNames() const;

    // Names of classes and routines of the original platform that scripts here cannot use;
    // the compiler names them in its message.
    static bool IsUnavailable(const std::string &upper, std::string &why);

    ScriptLibrary();

private:
    friend struct LibraryBuilder;
    std::vector<std::unique_ptr<TypeInfo>> m_types;
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::map<std::string, const TypeInfo *> m_typeNames;
    std::map<std::string, const ClassInfo *> m_classNames;
    std::map<std::string, NativeRoutine> m_routines;
    std::map<std::string, std::pair<Value, const TypeInfo *>> m_constants;
};

} // namespace vellum::core::script
