// The function tester's runs on the project's current records.
#include "core/impexp/func_tester.h"

#include "core/impexp/imp_exp_run.h"
#include "core/impexp/plugin_arguments.h"
#include "core/impexp/plugin_library.h"
#include "engine/dataset.h"

namespace vellum::core {

FuncTester::FuncTester(engine::Dataset *source, engine::Dataset *destination)
    : m_source(source), m_dest(destination)
{
    // Connects the interpreter to this tester's own evaluator, so the variables set in m_calcul
    // are the ones the script sees.
    m_interpreter.Calcul = &m_calcul;
}

bool FuncTester::Ready() const
{
    // Both datasets must exist and be open; otherwise every run returns an empty text.
    return m_source != nullptr && m_dest != nullptr && m_source->Active() && m_dest->Active();
}

void FuncTester::MoveSource(Move move)
{
    switch (move) {
    case Move::First:
        m_source->First();
        break;
    case Move::Prior:
        m_source->Prior();
        break;
    case Move::Next:
        m_source->Next();
        break;
    case Move::Last:
        m_source->Last();
        break;
    // None runs on the source's current record.
    case Move::None:
        break;
    }
}

std::string FuncTester::MacroVariables(const engine::Dataset &source,
                                       const engine::Dataset &destination)
{
    std::string text;
    // Each field becomes one CRLF-ended "prefix+name=value" line; for example, source field "Name"
    // gives "sName=...".
    auto add = [&text](char prefix, const engine::Dataset &dataset) {
        for (int i = 0; i < dataset.FieldCount(); ++i) {
            const engine::Field &f = dataset.FieldAt(i);
            text += prefix + f.FieldName() + "=";
            AppendFieldVariable(text, f);
            text += "\r\n";
        }
    };
    add('s', source);
    add('d', destination);
    // The result variable is always offered and starts empty.
    text += "result=\"\"\r\n";
    return text;
}

std::string FuncTester::RunMacro(const std::string &script, Move move)
{
    if (!Ready())
        return {};
    MoveSource(move);
    m_calcul.SetVariablesText(MacroVariables(*m_source, *m_dest));
    m_interpreter.Script = script;
    std::string variables;
    try {
        m_interpreter.Execute();
        variables = m_calcul.GetVariablesText();
    } catch (...) {
        m_calcul.SetVariablesText("");
        m_interpreter.Script.clear();
        throw;
    }
    // The evaluator keeps no record's values between runs.
    m_calcul.SetVariablesText("");
    m_interpreter.Script.clear();
    return variables;
}

std::string FuncTester::RunPlugin(const Plugin &plugin, Move move)
{
    if (!Ready())
        return {};
    MoveSource(move);
    const PluginArguments args(*m_source, *m_dest,
                               plugin.sourceField.empty() ? nullptr : &plugin.sourceField);
    // The library is loaded for this call only and released when the call returns.
    const PluginLibrary library(plugin.file);
    const std::string result = args.Call(library.Function(plugin.function));
    const std::string stars(20, '*');
    std::string text = "** Source variables: " + stars + "\r\n\r\n";
    // The source block appears only when the arguments produced field text.
    if (!args.FieldsText().empty())
        text += args.FieldsText() + "\r\n";
    text += "** Result variables: " + stars + "\r\n" + result;
    return text;
}

} // namespace vellum::core
