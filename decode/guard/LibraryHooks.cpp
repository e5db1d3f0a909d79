// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/LibraryHooks.h"

#include "decode/guard/GuardedRead.h"
#include "decode/guard/LoadedObject.h"
#include "decode/guard/Pdf417Codewords.h"
#include "foundation/Log.h"

#include <ZXing/BarcodeFormat.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace ZXing {
inline namespace kxdecode {

namespace {

using __cxxabiv1::__guard;

// The library's DecoderResult, which no installed header declares. It is only handed from the
// library's function to the library's caller, never made here; not trivially copyable, so it is
// returned through storage the caller provides, as the library's is.
struct OpaqueDecoderResult
{
	OpaqueDecoderResult(const OpaqueDecoderResult&) = delete;
	// Never run here: the object is the library's and its caller's to destroy.
	~OpaqueDecoderResult() {}
	unsigned char unused;
};
using DecodeCodewordsFn = OpaqueDecoderResult(std::vector<int>&, int, const std::vector<int>&);

// A real function, stored once at install and called by any thread that runs through a redirected
// entry: OpenCV's workers among them, which may have started before the install and share no lock
// with the installing thread.
template <typename F>
class RealFunction
{
public:
	void store(void* address) { function_.store(reinterpret_cast<F*>(address), std::memory_order_release); }
	bool found() const { return function_.load(std::memory_order_acquire) != nullptr; }

	template <typename... A>
	decltype(auto) operator()(A&&... args) const
	{
		F* f;
		// An entry that leads here was rewritten after the store; a thread may see it first.
		while (!(f = function_.load(std::memory_order_acquire)))
			;
		return f(std::forward<A>(args)...);
	}

private:
	std::atomic<F*> function_{nullptr};
};

// What the redirected entries led to before: the functions the process would call without us.
struct Real
{
	RealFunction<void(const char*, const char*, unsigned, const char*)> assertFail;
	RealFunction<void*(std::size_t)> newScalar;
	RealFunction<void*(std::size_t)> newArray;
	RealFunction<void*(std::size_t, const std::nothrow_t&) noexcept> newScalarNothrow;
	RealFunction<void*(std::size_t, const std::nothrow_t&) noexcept> newArrayNothrow;
	RealFunction<void*(std::size_t, std::align_val_t)> newScalarAligned;
	RealFunction<void*(std::size_t, std::align_val_t)> newArrayAligned;
	RealFunction<void*(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept> newScalarAlignedNothrow;
	RealFunction<void*(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept> newArrayAlignedNothrow;
	RealFunction<void(void*) noexcept> deleteScalar;
	RealFunction<void(void*) noexcept> deleteArray;
	RealFunction<void(void*, std::size_t) noexcept> deleteScalarSized;
	RealFunction<void(void*, std::size_t) noexcept> deleteArraySized;
	RealFunction<void(void*, const std::nothrow_t&) noexcept> deleteScalarNothrow;
	RealFunction<void(void*, const std::nothrow_t&) noexcept> deleteArrayNothrow;
	RealFunction<void(void*, std::align_val_t) noexcept> deleteScalarAligned;
	RealFunction<void(void*, std::align_val_t) noexcept> deleteArrayAligned;
	RealFunction<void(void*, std::size_t, std::align_val_t) noexcept> deleteScalarSizedAligned;
	RealFunction<void(void*, std::size_t, std::align_val_t) noexcept> deleteArraySizedAligned;
	RealFunction<void(void*, std::align_val_t, const std::nothrow_t&) noexcept> deleteScalarAlignedNothrow;
	RealFunction<void(void*, std::align_val_t, const std::nothrow_t&) noexcept> deleteArrayAlignedNothrow;
	RealFunction<int(__guard*)> guardAcquire;
	RealFunction<void(__guard*) noexcept> guardRelease;
	RealFunction<void(__guard*) noexcept> guardAbort;
	RealFunction<DecodeCodewordsFn> decodeCodewords;
} g_real;

[[noreturn]] void AssertFail(const char* assertion, const char* file, unsigned line, const char* function)
{
	LeaveOnAssertion(assertion, file, line);
	g_real.assertFail(assertion, file, line, function);
	std::abort(); // the real one does not return
}

void* Recorded(void* block, bool array, std::align_val_t align = std::align_val_t{})
{
	RecordBlock(block, {array, static_cast<std::size_t>(align)});
	return block;
}

// clang-format off
void* NewScalar(std::size_t n) { return Recorded(g_real.newScalar(n), false); }
void* NewArray(std::size_t n) { return Recorded(g_real.newArray(n), true); }
void* NewScalarNothrow(std::size_t n, const std::nothrow_t& t) noexcept { return Recorded(g_real.newScalarNothrow(n, t), false); }
void* NewArrayNothrow(std::size_t n, const std::nothrow_t& t) noexcept { return Recorded(g_real.newArrayNothrow(n, t), true); }
void* NewScalarAligned(std::size_t n, std::align_val_t a) { return Recorded(g_real.newScalarAligned(n, a), false, a); }
void* NewArrayAligned(std::size_t n, std::align_val_t a) { return Recorded(g_real.newArrayAligned(n, a), true, a); }
void* NewScalarAlignedNothrow(std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return Recorded(g_real.newScalarAlignedNothrow(n, a, t), false, a); }
void* NewArrayAlignedNothrow(std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return Recorded(g_real.newArrayAlignedNothrow(n, a, t), true, a); }

void DeleteScalar(void* p) noexcept { ForgetBlock(p); g_real.deleteScalar(p); }
void DeleteArray(void* p) noexcept { ForgetBlock(p); g_real.deleteArray(p); }
void DeleteScalarSized(void* p, std::size_t n) noexcept { ForgetBlock(p); g_real.deleteScalarSized(p, n); }
void DeleteArraySized(void* p, std::size_t n) noexcept { ForgetBlock(p); g_real.deleteArraySized(p, n); }
void DeleteScalarNothrow(void* p, const std::nothrow_t& t) noexcept { ForgetBlock(p); g_real.deleteScalarNothrow(p, t); }
void DeleteArrayNothrow(void* p, const std::nothrow_t& t) noexcept { ForgetBlock(p); g_real.deleteArrayNothrow(p, t); }
void DeleteScalarAligned(void* p, std::align_val_t a) noexcept { ForgetBlock(p); g_real.deleteScalarAligned(p, a); }
void DeleteArrayAligned(void* p, std::align_val_t a) noexcept { ForgetBlock(p); g_real.deleteArrayAligned(p, a); }
void DeleteScalarSizedAligned(void* p, std::size_t n, std::align_val_t a) noexcept { ForgetBlock(p); g_real.deleteScalarSizedAligned(p, n, a); }
void DeleteArraySizedAligned(void* p, std::size_t n, std::align_val_t a) noexcept { ForgetBlock(p); g_real.deleteArraySizedAligned(p, n, a); }
void DeleteScalarAlignedNothrow(void* p, std::align_val_t a, const std::nothrow_t& t) noexcept { ForgetBlock(p); g_real.deleteScalarAlignedNothrow(p, a, t); }
void DeleteArrayAlignedNothrow(void* p, std::align_val_t a, const std::nothrow_t& t) noexcept { ForgetBlock(p); g_real.deleteArrayAlignedNothrow(p, a, t); }
// clang-format on

// The PDF417 decoder's error correction and decoding of one symbol's codewords; a symbol it cannot
// process soundly leaves the read, as a failed assertion does.
thread_local bool t_leftUnsoundPdf417 = false;

OpaqueDecoderResult DecodeCodewords(std::vector<int>& codewords, int ecLevel, const std::vector<int>& erasures)
{
	if (!Pdf417CodewordsSound(codewords, ecLevel)) {
		t_leftUnsoundPdf417 = true;
		LeaveOnUnsoundInput("a PDF417 symbol with fewer codewords than its error-correction level needs");
		t_leftUnsoundPdf417 = false;
		ClampPdf417Codewords(codewords);
	}
	return g_real.decodeCodewords(codewords, ecLevel, erasures);
}

// Initialisers of statics: what they allocate lives on. (Once-only calls are not among them: the
// library keeps a once flag per bitmap for its bit matrix.)
int GuardAcquire(__guard* g)
{
	const int mustInitialise = g_real.guardAcquire(g);
	if (mustInitialise)
		BeginInitialiser();
	return mustInitialise;
}

void GuardRelease(__guard* g) noexcept
{
	EndInitialiser();
	g_real.guardRelease(g);
}

void GuardAbort(__guard* g) noexcept
{
	EndInitialiser();
	g_real.guardAbort(g);
}

// One redirected function: its mangled name ('#' stands for size_t's letter), ours, and where
// the real one goes.
struct Hook
{
	const char* pattern;
	void* ours;
	std::function<void(void*)> storeReal;
};

template <typename F>
Hook H(const char* pattern, F* ours, RealFunction<F>& real)
{
	return {pattern, reinterpret_cast<void*>(ours), [&real](void* address) { real.store(address); }};
}

std::vector<Hook> AssertHooks()
{
	return {H("__assert_fail", &AssertFail, g_real.assertFail)};
}

std::vector<Hook> InitialiserHooks()
{
	return {H("__cxa_guard_acquire", &GuardAcquire, g_real.guardAcquire),
	        H("__cxa_guard_release", &GuardRelease, g_real.guardRelease),
	        H("__cxa_guard_abort", &GuardAbort, g_real.guardAbort)};
}

// zxing-cpp 1.4's own calls of its functions that cannot process every input soundly.
std::vector<Hook> DecoderHooks()
{
	return {H("_ZN5ZXing6Pdf41715DecodeCodewordsERSt6vectorIiSaIiEEiRKS3_", &DecodeCodewords, g_real.decodeCodewords)};
}

std::vector<Hook> AllocationHooks()
{
	return {H("_Znw#", &NewScalar, g_real.newScalar),
	        H("_Zna#", &NewArray, g_real.newArray),
	        H("_Znw#RKSt9nothrow_t", &NewScalarNothrow, g_real.newScalarNothrow),
	        H("_Zna#RKSt9nothrow_t", &NewArrayNothrow, g_real.newArrayNothrow),
	        H("_Znw#St11align_val_t", &NewScalarAligned, g_real.newScalarAligned),
	        H("_Zna#St11align_val_t", &NewArrayAligned, g_real.newArrayAligned),
	        H("_Znw#St11align_val_tRKSt9nothrow_t", &NewScalarAlignedNothrow, g_real.newScalarAlignedNothrow),
	        H("_Zna#St11align_val_tRKSt9nothrow_t", &NewArrayAlignedNothrow, g_real.newArrayAlignedNothrow)};
}

std::vector<Hook> DeallocationHooks()
{
	return {H("_ZdlPv", &DeleteScalar, g_real.deleteScalar),
	        H("_ZdaPv", &DeleteArray, g_real.deleteArray),
	        H("_ZdlPv#", &DeleteScalarSized, g_real.deleteScalarSized),
	        H("_ZdaPv#", &DeleteArraySized, g_real.deleteArraySized),
	        H("_ZdlPvRKSt9nothrow_t", &DeleteScalarNothrow, g_real.deleteScalarNothrow),
	        H("_ZdaPvRKSt9nothrow_t", &DeleteArrayNothrow, g_real.deleteArrayNothrow),
	        H("_ZdlPvSt11align_val_t", &DeleteScalarAligned, g_real.deleteScalarAligned),
	        H("_ZdaPvSt11align_val_t", &DeleteArrayAligned, g_real.deleteArrayAligned),
	        H("_ZdlPv#St11align_val_t", &DeleteScalarSizedAligned, g_real.deleteScalarSizedAligned),
	        H("_ZdaPv#St11align_val_t", &DeleteArraySizedAligned, g_real.deleteArraySizedAligned),
	        H("_ZdlPvSt11align_val_tRKSt9nothrow_t", &DeleteScalarAlignedNothrow, g_real.deleteScalarAlignedNothrow),
	        H("_ZdaPvSt11align_val_tRKSt9nothrow_t", &DeleteArrayAlignedNothrow, g_real.deleteArrayAlignedNothrow)};
}

// A table of hooks as redirects, with names spelt out and the real functions looked up.
class Redirects
{
public:
	explicit Redirects(const std::vector<Hook>& hooks)
	{
		constexpr char kSize = std::is_same_v<std::size_t, unsigned long>  ? 'm'
		                       : std::is_same_v<std::size_t, unsigned int> ? 'j'
		                                                                   : 'y';
		for (const Hook& h : hooks) {
			std::string name = h.pattern;
			if (const auto at = name.find('#'); at != std::string::npos)
				name[at] = kSize;
			names_.push_back(name);
			void* real = dlsym(RTLD_DEFAULT, name.c_str());
			h.storeReal(real);
			complete_ = complete_ && real;
		}
		for (size_t i = 0; i < hooks.size(); ++i)
			redirects_.push_back({names_[i].c_str(), hooks[i].ours});
	}

	// False when a real function is missing: nothing may then be redirected to ours.
	bool complete() const { return complete_; }
	bool apply(const LoadedObject& object) { return RedirectImports(object, redirects_.data(), redirects_.size()); }
	int rewritten() const
	{
		int n = 0;
		for (const ImportRedirect& r : redirects_)
			n += r.rewritten;
		return n;
	}
	bool intact() const { return ImportsStillRedirected(redirects_.data(), redirects_.size()); }

private:
	std::vector<std::string> names_;
	std::vector<ImportRedirect> redirects_;
	bool complete_ = true;
};

Redirects* g_deallocation = nullptr;

bool Same(const LoadedObject& a, const LoadedObject& b)
{
	return a.base == b.base;
}

// Where the code of a guarded read runs, and what each object's entries must do there.
struct Objects
{
	std::vector<LoadedObject> allocating; // zxing-cpp, this library, and the objects whose copies of
										  // templates zxing-cpp calls
	LoadedObject runtime;                 // the C++ runtime: its deallocations only, since it
										  // keeps caches of its own that outlive a read
	bool runtimeFound = false;
};

Objects ReadObjects(const LoadedObject& zxing, const LoadedObject& self)
{
	Objects o;
	o.allocating.push_back(zxing);
	o.runtimeFound = FindLoadedObject(reinterpret_cast<const void*>(&std::terminate), o.runtime)
	                 && !Same(o.runtime, zxing) && !Same(o.runtime, self);
	std::vector<LoadedObject> candidates = ImportedObjects(zxing);
	candidates.push_back(self);
	for (const LoadedObject& c : candidates) {
		bool known = o.runtimeFound && Same(c, o.runtime);
		for (const LoadedObject& a : o.allocating)
			known = known || Same(a, c);
		if (!known)
			o.allocating.push_back(c);
	}
	return o;
}

LibraryHooks Unavailable(const char* why)
{
	KX_LOGE("vrk zxing-cpp's assertions cannot be caught here (%s): one that fails ends the process", why);
	return LibraryHooks::Unavailable;
}

LibraryHooks Install()
{
#if !defined(__GLIBC__)
	return Unavailable("not the GNU C library");
#endif
	LoadedObject zxing, self;
	const auto* libraryCode = reinterpret_cast<const void*>(static_cast<const char* (*)(BarcodeFormat)>(&ToString));
	if (!FindLoadedObject(libraryCode, zxing) || !FindLoadedObject(reinterpret_cast<const void*>(&AssertFail), self))
		return Unavailable("zxing-cpp's code is not in a loaded object");
	if (zxing.base == self.base || zxing.name.empty())
		return Unavailable("zxing-cpp is linked statically");
	if (CountImportSlots(zxing, "__assert_fail") == 0) {
		KX_LOGI("vrk zxing-cpp (%s) was built without assertions: its reads run as they are", zxing.name.c_str());
		return LibraryHooks::NoAssertions;
	}
	static Redirects asserts(AssertHooks()), initialisers(InitialiserHooks()), allocation(AllocationHooks()),
		deallocation(DeallocationHooks());
	if (!asserts.complete() || !initialisers.complete() || !allocation.complete() || !deallocation.complete())
		return Unavailable("the C library or the C++ runtime lacks a function to forward to");
	const Objects objects = ReadObjects(zxing, self);
	bool ok = !objects.runtimeFound || deallocation.apply(objects.runtime);
	for (const LoadedObject& o : objects.allocating)
		ok = deallocation.apply(o) && allocation.apply(o) && ok;
	ok = ok && initialisers.apply(zxing) && asserts.apply(zxing);
	if (!ok)
		return Unavailable("an entry of zxing-cpp or of the C++ runtime could not be rewritten");
	// Another version of the library may lack these functions, or call them directly.
	static Redirects decoders(DecoderHooks());
	if (decoders.complete() && decoders.apply(zxing))
		KX_LOGD("vrk zxing-cpp: %d calls of its PDF417 decoder checked", decoders.rewritten());
	// Reads are tracked from now on, every deallocation entry leading to us.
	g_deallocation = &deallocation;
	KX_LOGD("vrk zxing-cpp (%s): assertions leave guarded reads; %d allocation entries in %zu objects and %d "
	        "deallocation entries redirected",
	        zxing.name.c_str(), allocation.rewritten(), objects.allocating.size(), deallocation.rewritten());
	return LibraryHooks::Installed;
}

} // namespace

LibraryHooks InstallLibraryHooks()
{
	static const LibraryHooks state = Install();
	return state;
}

bool LibraryHooksIntact()
{
	return g_deallocation && g_deallocation->intact();
}

bool TakeUnsoundPdf417Leave()
{
	const bool left = t_leftUnsoundPdf417;
	t_leftUnsoundPdf417 = false;
	return left;
}

void ReleaseLibraryBlock(void* block, BlockKind kind)
{
	const auto align = static_cast<std::align_val_t>(kind.align);
	if (kind.align == 0)
		kind.array ? g_real.deleteArray(block) : g_real.deleteScalar(block);
	else
		kind.array ? g_real.deleteArrayAligned(block, align) : g_real.deleteScalarAligned(block, align);
}

} // namespace kxdecode
} // namespace ZXing
