// Reading an ELF dynamic symbol table, and dlopen/dlsym for plug-in rows.
#include "core/impexp/plugin_library.h"

#include "core/error.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace vellum::core {

namespace {

// Copies a T from offset only when all its bytes lie inside data; testing offset > size first
// keeps size - offset from wrapping around.
template <typename T> bool ReadAt(const std::string &data, std::uint64_t offset, T &out)
{
    if (offset > data.size() || data.size() - offset < sizeof(T)) {
        return false;
    }
    std::memcpy(&out, data.data() + offset, sizeof(T));
    return true;
}

// Finds the first SHT_DYNSYM section through the section headers and reads the names of its
// defined function symbols from the string table that section links to.
template <typename Ehdr, typename Shdr, typename Sym>
std::vector<std::string> DynamicFunctions(const std::string &data,
                                          unsigned char symType(unsigned char))
{
    std::vector<std::string> names;
    Ehdr eh{};
    // A section header size other than this class's Shdr means the headers cannot be read with
    // these types, so the list is empty.
    if (!ReadAt(data, 0, eh) || eh.e_shentsize != sizeof(Shdr)) {
        return names;
    }
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh{};
        if (!ReadAt(data, eh.e_shoff + std::uint64_t{i} * sizeof(Shdr), sh) ||
            sh.sh_type != SHT_DYNSYM) {
            continue;
        }
        Shdr strtab{};
        // A string table index out of range, or a string table that runs past the end of the file,
        // ends the listing with an empty list.
        if (sh.sh_link >= eh.e_shnum ||
            !ReadAt(data, eh.e_shoff + std::uint64_t{sh.sh_link} * sizeof(Shdr), strtab) ||
            strtab.sh_offset > data.size() || data.size() - strtab.sh_offset < strtab.sh_size) {
            return names;
        }
        // An entry size that does not match Sym gives zero symbols rather than reading entries
        // with the wrong layout.
        std::uint64_t count = sh.sh_entsize == sizeof(Sym) ? sh.sh_size / sizeof(Sym) : 0;
        for (std::uint64_t s = 0; s < count; ++s) {
            Sym sym{};
            if (!ReadAt(data, sh.sh_offset + s * sizeof(Sym), sym)) {
                break;
            }
            // Undefined (imported) symbols, non-function symbols and names whose offset lies past
            // the string table are skipped.
            if (sym.st_shndx == SHN_UNDEF || symType(sym.st_info) != STT_FUNC ||
                sym.st_name >= strtab.sh_size) {
                continue;
            }
            const char *start = data.data() + strtab.sh_offset + sym.st_name;
            // strnlen is bounded by the rest of the string table, so a name without a terminator
            // stops at the table's end; e.g. a table of 100 bytes and st_name 95 reads at most 5
            // bytes.
            std::size_t max = strtab.sh_size - sym.st_name;
            names.emplace_back(start, strnlen(start, max));
        }
        // Only the first dynamic symbol section is read, whatever it yielded.
        break;
    }
    return names;
}

// The type-extracting macros differ per ELF class, so the template takes the extractor as a plain
// function.
unsigned char Type64(unsigned char info)
{
    return ELF64_ST_TYPE(info);
}
unsigned char Type32(unsigned char info)
{
    return ELF32_ST_TYPE(info);
}

} // namespace

std::vector<std::string> ListDllFunctions(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only little-endian ELF files are accepted; an unreadable file, another format or a
    // big-endian file gives an empty list, as does an unknown class below.
    if (data.size() < EI_NIDENT || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
        data[EI_DATA] != ELFDATA2LSB) {
        return {};
    }
    if (data[EI_CLASS] == ELFCLASS64) {
        return DynamicFunctions<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(data, Type64);
    }
    if (data[EI_CLASS] == ELFCLASS32) {
        return DynamicFunctions<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(data, Type32);
    }
    return {};
}

PluginLibrary::PluginLibrary(const std::string &path)
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency makes this constructor throw
    // instead of failing at a later call; RTLD_LOCAL keeps the library's symbols from resolving
    // those of libraries loaded later.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        throw Error("Nem töltődött be a DLL!");
    }
}

PluginLibrary::~PluginLibrary()
{
    if (m_handle != nullptr) {
        dlclose(m_handle);
    }
}

vellum_row_function PluginLibrary::Function(const std::string &name) const
{
    // A null address is treated as a missing function; a found address is cast to the row-function
    // type as it is.
    void *sym = dlsym(m_handle, name.c_str());
    if (sym == nullptr) {
        throw Error("Nem futott le a " + name + " !");
    }
    return reinterpret_cast<vellum_row_function>(sym);
}

} // namespace vellum::core
