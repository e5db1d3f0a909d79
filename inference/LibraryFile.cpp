// SPDX-License-Identifier: Apache-2.0
#include "inference/LibraryFile.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pm {

namespace {

// Closes the descriptor on every path.
struct File
{
	int fd;
	~File()
	{
		if (fd >= 0)
			close(fd);
	}
};

// Loops because pread may deliver fewer bytes than asked. End of file counts as failure just as an
// error does, so true means the whole range arrived.
bool ReadAt(int fd, void* to, size_t size, uint64_t at)
{
	auto* bytes = static_cast<char*>(to);
	while (size > 0) {
		const ssize_t got = pread(fd, bytes, size, off_t(at));
		if (got <= 0)
			return false;
		bytes += got;
		size -= size_t(got);
		at += uint64_t(got);
	}
	return true;
}

std::string Ends(const char* what, uint64_t end, uint64_t fileSize)
{
	return std::string(what) + " ends at byte " + std::to_string(end) + " of a file of " + std::to_string(fileSize)
	       + " bytes: it is cut short";
}

// Ehdr and Phdr of one ELF class.
template <typename Ehdr, typename Phdr>
std::string SegmentsProblem(int fd, uint64_t fileSize)
{
	Ehdr header;
	if (fileSize < sizeof header || !ReadAt(fd, &header, sizeof header, 0))
		return Ends("the ELF header", sizeof header, fileSize);
	// The table is read below as an array of Phdr, so with another entry size every entry after
	// the first would be misplaced.
	if (header.e_phentsize != sizeof(Phdr))
		return {}; // not ours to judge: the loader refuses it
	const uint64_t tableEnd = uint64_t(header.e_phoff) + uint64_t(header.e_phnum) * sizeof(Phdr);
	if (tableEnd > fileSize)
		return Ends("the program header table", tableEnd, fileSize);
	std::vector<Phdr> segments(header.e_phnum);
	if (!segments.empty() && !ReadAt(fd, segments.data(), segments.size() * sizeof(Phdr), header.e_phoff))
		return "the program header table cannot be read";
	for (size_t i = 0; i < segments.size(); ++i) {
		const Phdr& s = segments[i];
		const uint64_t end = uint64_t(s.p_offset) + uint64_t(s.p_filesz);
		// Only p_filesz counts, because memory beyond it is zero-filled rather than read from the
		// file. A segment at 4096 with 8192 file bytes ends at 12288: a 12288-byte file passes, a
		// 12287-byte one does not. The first test catches a sum that wrapped past 64 bits and so
		// looks small.
		if (s.p_type == PT_LOAD && (end < uint64_t(s.p_offset) || end > fileSize))
			return Ends(("loadable segment " + std::to_string(i)).c_str(), end, fileSize);
	}
	return {};
}

bool NativeByteOrder(unsigned char data)
{
	// The lowest-addressed byte of a 16-bit 1 is 1 on a little-endian machine and 0 on a
	// big-endian one.
	const uint16_t one = 1;
	unsigned char first;
	memcpy(&first, &one, 1);
	return data == (first == 1 ? ELFDATA2LSB : ELFDATA2MSB);
}

} // namespace

std::string LibraryFileProblem(const char* path)
{
	const File file{open(path, O_RDONLY | O_CLOEXEC)};
	struct stat st
	{
	};
	if (file.fd < 0 || fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
		return {}; // the loader says why it cannot open it
	unsigned char ident[EI_NIDENT] = {};
	const uint64_t size = uint64_t(st.st_size);
	// The magic is tested before the rest of the identification, so a 10-byte file that starts
	// with it is reported as cut short, while one without it is left to the loader.
	if (size < SELFMAG || !ReadAt(file.fd, ident, SELFMAG, 0) || memcmp(ident, ELFMAG, SELFMAG) != 0)
		return {};
	if (size < EI_NIDENT || !ReadAt(file.fd, ident, EI_NIDENT, 0))
		return Ends("the ELF identification", EI_NIDENT, size);
	// The header structures are read in host order, so foreign bytes would give meaningless
	// offsets.
	if (!NativeByteOrder(ident[EI_DATA]))
		return {};
	if (ident[EI_CLASS] == ELFCLASS64)
		return SegmentsProblem<Elf64_Ehdr, Elf64_Phdr>(file.fd, size);
	if (ident[EI_CLASS] == ELFCLASS32)
		return SegmentsProblem<Elf32_Ehdr, Elf32_Phdr>(file.fd, size);
	return {};
}

} // namespace pm
