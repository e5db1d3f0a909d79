// SPDX-License-Identifier: Apache-2.0
#include "decode/guard/AbortGuard.h"
#include "decode/guard/LibraryHooks.h"
#include "decode/guard/LoadedObject.h"
#include "decode/LibraryReader.h"

#include "KXHostPlatform.h"
#include "LibraryReference.h"
#include "support/LogCapture.h"
#include "support/Pbm.h"
#include "support/Symbols.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace ZXing;

namespace {

bool LibraryHasAssertions()
{
	LoadedObject zxing;
	const auto* code = reinterpret_cast<const void*>(static_cast<const char* (*)(BarcodeFormat)>(&ToString));
	return FindLoadedObject(code, zxing) && CountImportSlots(zxing, "__assert_fail") > 0;
}

// Two results on which the library's own comparison fails its assertion: a linear result must
// have been read on exactly one line, and these were read on none.
struct FailingComparison
{
	Result a{"kx", 10, 0, 100, BarcodeFormat::Code128, {}};
	Result b{"kx", 12, 0, 100, BarcodeFormat::Code128, {}};
	void operator()() const { (void)(a == b); }
};

#define SKIP_WITHOUT_ASSERTIONS() \
	if (!LibraryHasAssertions()) \
	GTEST_SKIP() << "the installed zxing-cpp was built without assertions"

// The settings of the layer read that failed an assertion on the image.
DecodeHints AbortingHints()
{
	DecodeHints hints;
	hints.setTryHarder(true).setTryRotate(true).setTryDownscale(false).setIsPure(false);
	hints.setBinarizer(Binarizer::BoolCast).setFormats(BarcodeFormat::MatrixCodes);
	return hints;
}

// Heap bytes in use, from the allocator the process runs on.
size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
	return __sanitizer_get_current_allocated_bytes();
#else
	return mallinfo2().uordblks;
#endif
}

TEST(CatchAbort, InstallsWhereTheLibraryHasAssertions)
{
	EXPECT_EQ(InstallLibraryHooks(), LibraryHasAssertions() ? LibraryHooks::Installed : LibraryHooks::NoAssertions);
	EXPECT_TRUE(CatchAbort([] {}));
	EXPECT_TRUE(InstallLibraryHooks() != LibraryHooks::Installed || LibraryHooksIntact());
}

TEST(CatchAbort, LibraryAssertionInsideReturnsFalseEveryTime)
{
	SKIP_WITHOUT_ASSERTIONS();
	const FailingComparison fail;
	EXPECT_FALSE(CatchAbort(fail));
	EXPECT_TRUE(CatchAbort([] {}));
	EXPECT_FALSE(CatchAbort(fail));
}

TEST(CatchAbort, NestedGuardsEachLeaveTheirOwnRead)
{
	SKIP_WITHOUT_ASSERTIONS();
	const FailingComparison fail;
	bool inner = true, afterInner = false;
	EXPECT_FALSE(CatchAbort([&] {
		inner = CatchAbort(fail);
		afterInner = true;
		fail();
	}));
	EXPECT_FALSE(inner);
	EXPECT_TRUE(afterInner);
}

TEST(CatchAbort, ExceptionsPassThrough)
{
	EXPECT_THROW(CatchAbort([] { throw std::out_of_range("reader"); }), std::out_of_range);
	EXPECT_TRUE(CatchAbort([] {}));
}

// Everything but the library's assertions ends the process as it would without the guard.
TEST(CatchAbortDeathTest, OnlyTheLibraryAssertionsAreCaught)
{
	const FailingComparison fail;
	const testing::KilledBySignal aborted(SIGABRT);
	EXPECT_EXIT(CatchAbort([] { std::terminate(); }), aborted, "");
	EXPECT_EXIT(CatchAbort([] { raise(SIGABRT); }), aborted, "");
	EXPECT_EXIT(CatchAbort([] { std::abort(); }), aborted, "");
	if (!LibraryHasAssertions())
		return;
	// Outside a guarded read, after one.
	EXPECT_EXIT(
		{
			CatchAbort(fail);
			fail();
		},
		aborted, "Assertion `lineCount\\(\\) == 1' failed");
	// Inside one, while an exception is handled or unwinds: the runtime's record of it would stay.
	EXPECT_EXIT(CatchAbort([&] {
					try {
						throw std::runtime_error("handled");
					} catch (const std::exception&) {
						fail();
					}
				}),
	            aborted, "Assertion");
	struct FailsOnUnwind
	{
		const FailingComparison& fail;
		~FailsOnUnwind() { fail(); }
	};
	EXPECT_EXIT(CatchAbort([&] {
					try {
						FailsOnUnwind f{fail};
						throw std::runtime_error("unwinding");
					} catch (const std::exception&) {
					}
				}),
	            aborted, "Assertion");
}

TEST(CatchAbortDeathTest, TheHostsSignalHandlerStillRuns)
{
	EXPECT_EXIT(
		{
			signal(SIGABRT, [](int) { _exit(42); });
			CatchAbort([] { raise(SIGABRT); });
		},
		testing::ExitedWithCode(42), "");
}

TEST(LibraryReadBarcodes, SurvivesTheLibraryAbortingAndReadsOnAfterwards)
{
	SKIP_WITHOUT_ASSERTIONS();
	const cv::Mat image = kxtest::ReadPbm(kxtest::LibraryAbortPbm());
	const DecodeHints hints = AbortingHints();

	kxtest::LogCapture log;
	const Results found = LibraryReadBarcodes(kxtest::LumView(image), hints);
	EXPECT_TRUE(found.empty());
	EXPECT_TRUE(log.containsSubstring("vrk reader of Aztec|DataMatrix|MaxiCode|PDF417|QRCode|MicroQRCode aborted"));
	EXPECT_TRUE(log.containsSubstring("vrk reader of MicroQRCode aborted"));
	EXPECT_TRUE(log.containsSubstring("vrk zxing-cpp assertion `"));

	// The other formats were still read one by one, and the next image reads normally.
	const cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "after the abort", 4);
	const Results next = LibraryReadBarcodes(kxtest::LumView(qr), hints);
	ASSERT_EQ(next.size(), 1u);
	EXPECT_EQ(next[0].text(), "after the abort");
}

// What an abandoned read allocated is returned: the heap does not grow with the reads (the leak
// check of the sanitizer build holds the same at exit).
TEST(LibraryReadBarcodes, AbandonedReadsReturnTheirMemory)
{
	SKIP_WITHOUT_ASSERTIONS();
	const cv::Mat image = kxtest::ReadPbm(kxtest::LibraryAbortPbm());
	const ImageView view = kxtest::LumView(image);
	const DecodeHints hints = AbortingHints();
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	const auto abandoned = [&] {
		Results out;
		return !CatchAbort([&] { out = kxtest::LibraryReadBarcodes(view, hints); });
	};
	for (int i = 0; i < 5; ++i)
		ASSERT_TRUE(abandoned());
	const size_t before = HeapInUse();
	int count = 0;
	for (int i = 0; i < 200; ++i)
		count += abandoned();
	const size_t after = HeapInUse();
	KXLogSetSink(KX_LOG_SINK_STDERR, nullptr);
	EXPECT_EQ(count, 200);
	// One abandoned read left some 37 KiB behind before.
	EXPECT_LT(after, before + 4096) << "heap in use grew from " << before << " to " << after << " bytes";

	const cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "after 200", 4);
	Results next;
	EXPECT_TRUE(CatchAbort([&] { next = kxtest::LibraryReadBarcodes(kxtest::LumView(qr), hints); }));
	ASSERT_EQ(next.size(), 1u);
	EXPECT_EQ(next[0].text(), "after 200");
}

// Reads left on assertions and reads that finish, side by side on several threads: each thread's
// reads are its own (the sanitizer builds check that no block is returned twice or lost).
TEST(LibraryReadBarcodes, ThreadsLeaveOnlyTheirOwnReads)
{
	SKIP_WITHOUT_ASSERTIONS();
	const cv::Mat image = kxtest::ReadPbm(kxtest::LibraryAbortPbm());
	const cv::Mat qr = kxtest::RenderSymbol(BarcodeFormat::QRCode, "threads", 3);
	const DecodeHints hints = AbortingHints();
	KXLogSetSink(KX_LOG_SINK_NONE, nullptr);
	std::atomic<int> abandoned{0}, read{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < 10; ++i) {
				Results out;
				const bool failing = (i + t) % 2 == 0;
				const bool finished = CatchAbort(
					[&] { out = kxtest::LibraryReadBarcodes(kxtest::LumView(failing ? image : qr), hints); });
				abandoned += !finished;
				read += finished && out.size() == 1 && out[0].text() == "threads";
			}
		});
	for (std::thread& t : threads)
		t.join();
	KXLogSetSink(KX_LOG_SINK_STDERR, nullptr);
	EXPECT_EQ(abandoned, 20);
	EXPECT_EQ(read, 20);
}

} // namespace
