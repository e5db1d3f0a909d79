// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/LoadedObject.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace ZXing {
inline namespace kxdecode {

namespace {

#if defined(__x86_64__)
constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT, kGlobDat = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT, kGlobDat = R_AARCH64_GLOB_DAT;
#elif defined(__i386__)
constexpr unsigned kJumpSlot = R_386_JMP_SLOT, kGlobDat = R_386_GLOB_DAT;
#elif defined(__arm__)
constexpr unsigned kJumpSlot = R_ARM_JUMP_SLOT, kGlobDat = R_ARM_GLOB_DAT;
#else
constexpr unsigned kJumpSlot = ~0u, kGlobDat = ~0u; // no entries are recognised
#endif

#if __ELF_NATIVE_CLASS == 64
unsigned RelocationType(ElfW(Rela) r)
{
	return static_cast<unsigned>(ELF64_R_TYPE(r.r_info));
}
std::size_t RelocationSymbol(ElfW(Rela) r)
{
	return ELF64_R_SYM(r.r_info);
}
#else
unsigned RelocationType(ElfW(Rela) r)
{
	return static_cast<unsigned>(ELF32_R_TYPE(r.r_info));
}
std::size_t RelocationSymbol(ElfW(Rela) r)
{
	return ELF32_R_SYM(r.r_info);
}
#endif

const ElfW(Phdr) * Headers(const LoadedObject& object)
{
	return static_cast<const ElfW(Phdr)*>(object.phdrs);
}

struct FindRequest
{
	std::uintptr_t address;
	LoadedObject* out;
	bool found = false;
};

int MatchObject(dl_phdr_info* info, size_t, void* data)
{
	auto* request = static_cast<FindRequest*>(data);
	for (int i = 0; i < info->dlpi_phnum; ++i) {
		const ElfW(Phdr)& ph = info->dlpi_phdr[i];
		const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
		if (ph.p_type == PT_LOAD && request->address >= start && request->address - start < ph.p_memsz) {
			*request->out = {info->dlpi_addr, info->dlpi_phdr, info->dlpi_phnum,
			                 info->dlpi_name ? info->dlpi_name : ""};
			request->found = true;
			return 1;
		}
	}
	return 0;
}

struct Table
{
	const unsigned char* start = nullptr;
	std::size_t size = 0;
	bool rela = true;
};

// The dynamic section's symbols and its three relocation tables (RELA, REL, PLT).
struct Dynamic
{
	const ElfW(Sym) * symbols = nullptr;
	const char* names = nullptr;
	Table tables[3];
};

// The dynamic linker adjusts the pointers of a writable dynamic section in place; a read-only one
// keeps them relative to the load bias.
const unsigned char* Pointer(const LoadedObject& object, ElfW(Addr) value)
{
	return reinterpret_cast<const unsigned char*>(value < object.base ? object.base + value : value);
}

void ReadTag(const LoadedObject& object, const ElfW(Dyn) & d, Dynamic& out)
{
	switch (d.d_tag) {
	case DT_SYMTAB: out.symbols = reinterpret_cast<const ElfW(Sym)*>(Pointer(object, d.d_un.d_ptr)); break;
	case DT_STRTAB: out.names = reinterpret_cast<const char*>(Pointer(object, d.d_un.d_ptr)); break;
	case DT_RELA: out.tables[0].start = Pointer(object, d.d_un.d_ptr); break;
	case DT_RELASZ: out.tables[0].size = d.d_un.d_val; break;
	case DT_REL: out.tables[1].start = Pointer(object, d.d_un.d_ptr); break;
	case DT_RELSZ: out.tables[1].size = d.d_un.d_val; break;
	case DT_JMPREL: out.tables[2].start = Pointer(object, d.d_un.d_ptr); break;
	case DT_PLTRELSZ: out.tables[2].size = d.d_un.d_val; break;
	case DT_PLTREL: out.tables[2].rela = d.d_un.d_val == DT_RELA; break;
	default: break;
	}
}

bool ReadDynamic(const LoadedObject& object, Dynamic& out)
{
	out.tables[1].rela = false;
	for (int i = 0; i < object.phnum; ++i) {
		const ElfW(Phdr)& ph = Headers(object)[i];
		if (ph.p_type != PT_DYNAMIC)
			continue;
		for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(object.base + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
			ReadTag(object, *d, out);
		return out.symbols && out.names;
	}
	return false;
}

// Calls visit(name, slot) for every function entry the object's relocations fill with the
// address of a named symbol.
template <typename F>
bool ForEachImportSlot(const LoadedObject& object, F&& visit)
{
	Dynamic dynamic;
	if (!ReadDynamic(object, dynamic))
		return false;
	for (const Table& table : dynamic.tables) {
		const std::size_t entry = table.rela ? sizeof(ElfW(Rela)) : sizeof(ElfW(Rel));
		for (std::size_t at = 0; table.start && at + entry <= table.size; at += entry) {
			ElfW(Rela) r{};
			std::memcpy(&r, table.start + at, entry); // a REL entry leaves the addend 0
			const unsigned type = RelocationType(r);
			const std::size_t symbol = RelocationSymbol(r);
			if ((type != kJumpSlot && type != kGlobDat) || symbol == 0 || r.r_addend != 0)
				continue;
			visit(dynamic.names + dynamic.symbols[symbol].st_name, reinterpret_cast<void**>(object.base + r.r_offset));
		}
	}
	return true;
}

// The protection the dynamic linker left on the page: read-only inside the relocation read-only
// range, else that of the segment.
int Protection(const LoadedObject& object, std::uintptr_t page, std::uintptr_t pageSize)
{
	int prot = PROT_READ | PROT_WRITE;
	for (int i = 0; i < object.phnum; ++i) {
		const ElfW(Phdr)& ph = Headers(object)[i];
		const std::uintptr_t start = object.base + ph.p_vaddr, end = start + ph.p_memsz;
		if (ph.p_type == PT_LOAD && page >= (start & ~(pageSize - 1)) && page < end)
			prot = (ph.p_flags & PF_R ? PROT_READ : 0) | (ph.p_flags & PF_W ? PROT_WRITE : 0)
			       | (ph.p_flags & PF_X ? PROT_EXEC : 0);
	}
	for (int i = 0; i < object.phnum; ++i) {
		const ElfW(Phdr)& ph = Headers(object)[i];
		const std::uintptr_t start = (object.base + ph.p_vaddr) & ~(pageSize - 1);
		const std::uintptr_t end = (object.base + ph.p_vaddr + ph.p_memsz) & ~(pageSize - 1);
		if (ph.p_type == PT_GNU_RELRO && page >= start && page < end)
			prot &= ~PROT_WRITE;
	}
	return prot;
}

bool WriteSlot(const LoadedObject& object, void** slot, void* value)
{
	const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
	const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(slot) & ~(pageSize - 1);
	const int prot = Protection(object, page, pageSize);
	if (!(prot & PROT_WRITE) && mprotect(reinterpret_cast<void*>(page), pageSize, prot | PROT_WRITE) != 0)
		return false;
	__atomic_store_n(slot, value, __ATOMIC_RELEASE);
	if (!(prot & PROT_WRITE))
		mprotect(reinterpret_cast<void*>(page), pageSize, prot);
	return true;
}

} // namespace

bool FindLoadedObject(const void* address, LoadedObject& out)
{
	FindRequest request{reinterpret_cast<std::uintptr_t>(address), &out};
	dl_iterate_phdr(MatchObject, &request);
	return request.found;
}

std::vector<LoadedObject> ImportedObjects(const LoadedObject& object)
{
	std::vector<LoadedObject> found;
	ForEachImportSlot(object, [&](const char*, void** slot) {
		LoadedObject target;
		if (!FindLoadedObject(__atomic_load_n(slot, __ATOMIC_ACQUIRE), target) || target.base == object.base)
			return;
		for (const LoadedObject& known : found)
			if (known.base == target.base)
				return;
		found.push_back(target);
	});
	return found;
}

int CountImportSlots(const LoadedObject& object, const char* name)
{
	int n = 0;
	ForEachImportSlot(object, [&](const char* imported, void**) { n += std::strcmp(imported, name) == 0; });
	return n;
}

bool RedirectImports(const LoadedObject& object, ImportRedirect* redirects, std::size_t count)
{
	bool written = true;
	const bool read = ForEachImportSlot(object, [&](const char* name, void** slot) {
		for (std::size_t i = 0; i < count; ++i)
			if (std::strcmp(name, redirects[i].name) == 0) {
				ImportRedirect& r = redirects[i];
				const bool ok = WriteSlot(object, slot, r.replacement);
				if (ok && r.rewritten < static_cast<int>(sizeof r.slots / sizeof r.slots[0]))
					r.slots[r.rewritten] = slot;
				r.rewritten += ok;
				written = written && ok;
			}
	});
	return read && written;
}

bool ImportsStillRedirected(const ImportRedirect* redirects, std::size_t count)
{
	for (std::size_t i = 0; i < count; ++i)
		for (void** slot : redirects[i].slots)
			if (slot && __atomic_load_n(slot, __ATOMIC_ACQUIRE) != redirects[i].replacement)
				return false;
	return true;
}

} // namespace kxdecode
} // namespace ZXing
