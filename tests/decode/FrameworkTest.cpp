// SPDX-License-Identifier: Apache-2.0
#include "decode/Array.h"
#include "decode/BitMatrixEx.h"
#include "decode/ByteMatrixEx.h"
#include "decode/Counted.h"
#include "decode/ErrorHandler.h"
#include "decode/ImgSource.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace ZXing;

namespace {

// Records the use count its destructor sees.
struct Probe : Counted
{
	explicit Probe(uint32_t* seen) : seen(seen) {}
	~Probe() override { *seen = count(); }
	// Points at storage outside the object, so the value the destructor writes can be read once
	// the object is gone. That storage must outlive the last Ref.
	uint32_t* seen;
};

// Returns n bytes counting up from start. The counter is an unsigned char, so it wraps after 255:
// Ramp(8, 250) ends in 0, 1.
std::vector<unsigned char> Ramp(int n, int start = 0)
{
	std::vector<unsigned char> v(n);
	std::iota(v.begin(), v.end(), static_cast<unsigned char>(start));
	return v;
}

} // namespace

TEST(Counted, LastReleaseDeletesWithTheMark)
{
	uint32_t seen = 0;
	{
		Ref<Probe> a(new Probe(&seen));
		EXPECT_EQ(a->count(), 1u);
		{
			// Copy construction and assignment each add one holder: a, b and c make 3. Leaving the
			// block releases b and c, which brings the count back to 1.
			Ref<Probe> b = a;
			Ref<Probe> c;
			c = b;
			EXPECT_EQ(a->count(), 3u);
		}
		EXPECT_EQ(a->count(), 1u);
		// The destructor has not run yet, since it would have overwritten this 0.
		EXPECT_EQ(seen, 0u);
		// With a single holder, an assignment that released before it retained would drop the
		// count to 0 and delete the object here.
		a = a; // self-assignment keeps the object
		EXPECT_EQ(a->count(), 1u);
	}
	// The destructor sees the mark as the count, not 0, so a deleted object can be told from one
	// that was never destroyed.
	EXPECT_EQ(seen, Counted::DELETED_MARK);
	EXPECT_EQ(seen, 0xDEADF001u);
}

TEST(ArrayRef, StartsAtZeroAndCopiesShare)
{
	ArrayRef<int> a(5);
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(a[i], 0);
	ArrayRef<int> b = a;
	// The copy refers to the same storage, so a write through b shows in a, and the shared array
	// counts two holders.
	b[2] = 7;
	EXPECT_EQ(a[2], 7);
	EXPECT_EQ(a->count(), 2u);
	EXPECT_TRUE(ArrayRef<char>().empty());
}

TEST(ErrorHandler, Constructors)
{
	std::string text = "from string";
	struct Case
	{
		ErrorHandler e;
		int code;
		const char* message;
		int type;
	};
	// A message without a code gives code -1, and a code without a message gives the text "error".
	// Only the default constructor leaves code 0 with an empty message.
	const Case cases[] = {
		{ErrorHandler(), 0, "", 0},
		{ErrorHandler("plain"), -1, "plain", 0},
		{ErrorHandler(text), -1, "from string", 0},
		{ErrorHandler(5), 5, "error", 0},
		{ErrorHandler(7, "seven"), 7, "seven", 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.e.ErrCode(), c.code) << c.message;
		EXPECT_EQ(c.e.ErrMsg(), c.message);
		EXPECT_EQ(c.e.HandlerType(), c.type) << c.message;
	}
}

TEST(ErrorHandler, SubclassTypes)
{
	EXPECT_EQ(NotFoundErrorHandler("nf").HandlerType(), 1);
	EXPECT_EQ(NotFoundErrorHandler("nf").ErrCode(), -1);
	EXPECT_EQ(IllegalArgumentErrorHandler("ia").HandlerType(), 4);
	EXPECT_EQ(IllegalArgumentErrorHandler().ErrCode(), 0);
}

TEST(ErrorHandler, AssignmentKeepsTheTargetsType)
{
	ErrorHandler plain;
	// Code and message come across from the right-hand side, but the type belongs to the target: 0
	// here, not the 4 of an illegal argument. The same holds the other way round for notFound,
	// which stays 1.
	plain = IllegalArgumentErrorHandler("bad argument");
	EXPECT_EQ(plain.ErrCode(), -1);
	EXPECT_EQ(plain.ErrMsg(), "bad argument");
	EXPECT_EQ(plain.HandlerType(), 0);

	NotFoundErrorHandler notFound;
	notFound = ErrorHandler(3, "three");
	EXPECT_EQ(notFound.HandlerType(), 1);
	EXPECT_EQ(notFound.ErrCode(), 3);

	// Copy construction into the base type drops the subclass type as well.
	ErrorHandler copy(IllegalArgumentErrorHandler("copied"));
	EXPECT_EQ(copy.HandlerType(), 0);
	EXPECT_EQ(copy.ErrMsg(), "copied");

	// Reset clears code and message only; the type survives.
	notFound.Reset();
	EXPECT_EQ(notFound.ErrCode(), 0);
	EXPECT_EQ(notFound.ErrMsg(), "");
	EXPECT_EQ(notFound.HandlerType(), 1);
}

TEST(ErrorHandler, PrintInfo)
{
	// Capture has to begin before PrintInfo writes. The output is compared byte for byte, spelling
	// and newline included.
	testing::internal::CaptureStdout();
	IllegalArgumentErrorHandler("oops").PrintInfo();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "handler_tpye 4, error code -1, errmsg oops\n");
}

TEST(ImgSource, RowsOfAnUncroppedSource)
{
	// As rows of four the bytes are 250 251 252 253, then 254 255 0 1, then 2 3 4 5.
	auto pixels = Ramp(12, 250); // wraps past 255: bytes above 127 must read as light
	Ref<ImgSource> source = ImgSource::create(pixels.data(), 4, 3);
	pixels.assign(12, 0); // the source keeps its own copy

	ErrorHandler e;
	ArrayRef<char> row = source->getRow(2, ArrayRef<char>(), e);
	ASSERT_EQ(e.ErrCode(), 0);
	// Row 2 starts at byte 2 * 4 = 8, so the expected values are 258 to 261 modulo 256, that is 2
	// to 5. Both sides are narrowed to unsigned char because plain char may be signed.
	for (int x = 0; x < 4; ++x)
		EXPECT_EQ(static_cast<unsigned char>(row[x]), static_cast<unsigned char>(250 + 8 + x));

	// Rows run from 0 to 2, so 3 is the first one past the end. The failure shows both in the
	// handler and in the empty array, even though a usable row was passed in.
	ArrayRef<char> none = source->getRow(3, row, e);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(e.ErrMsg(), "Requested row is outside the image");
	EXPECT_EQ(e.HandlerType(), 0); // a plain record keeps its type
	IllegalArgumentErrorHandler typed;
	source->getRow(-1, row, typed);
	EXPECT_EQ(typed.ErrCode(), -1);
	EXPECT_EQ(typed.HandlerType(), 4);

	// The first two rows are dark ("#" below 0x40), the wrapped bytes 250..255 light.
	EXPECT_EQ(static_cast<std::string>(*source), "    \n  ##\n####\n");
}

TEST(ImgSource, MatrixIsSharedUncroppedAndCopiedCropped)
{
	auto pixels = Ramp(20);
	Ref<ImgSource> source = ImgSource::create(pixels.data(), 5, 4);
	ArrayRef<char> whole = source->getMatrix();
	// Equal addresses show that an uncropped source hands out the same storage on both calls.
	EXPECT_EQ(whole.array_, source->getMatrix().array_);
	EXPECT_EQ(whole.size(), 20);

	ErrorHandler e;
	// The crop starts at column 1 of row 2 in a source 5 wide, so its first byte is 2 * 5 + 1 = 11
	// and its second row starts at 16.
	Ref<LuminanceSource> cropped = source->crop(1, 2, 3, 2, e);
	ASSERT_EQ(e.ErrCode(), 0);
	ArrayRef<char> part = cropped->getMatrix();
	// part keeps its array alive during the second call, so a different address proves a separate
	// copy and cannot come from reused memory.
	EXPECT_NE(part.array_, cropped->getMatrix().array_);
	ASSERT_EQ(part.size(), 6);
	const int expected[] = {11, 12, 13, 16, 17, 18};
	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(part[i], expected[i]);
	ArrayRef<char> row = cropped->getRow(1, ArrayRef<char>(), e);
	EXPECT_EQ(row[0], 16);

	Ref<ByteMatrixEx> bytes = cropped->getByteMatrix();
	ASSERT_EQ(bytes->getWidth(), 3);
	EXPECT_EQ(bytes->getByteRow(1, e)[2], 18);
	// The crop has rows 0 and 1 only. Here a bad row gives a null pointer, and the message ends in
	// a full stop, unlike that of ImgSource::getRow.
	EXPECT_EQ(bytes->getByteRow(2, e), nullptr);
	EXPECT_EQ(e.ErrMsg(), "Requested row is outside the image.");
}

TEST(ImgSource, CropRectangleMustFit)
{
	auto pixels = Ramp(20);
	struct Case
	{
		int left, top, width, height;
		bool fits;
	};
	// The image is 5 x 4. A rectangle may touch the edge (1 + 4 = 5, 1 + 3 = 4) but not cross it
	// (1 + 5 = 6, 1 + 4 = 5), and a negative origin is refused even when the far side would fit.
	const Case cases[] = {{0, 0, 5, 4, true},  {1, 1, 4, 3, true},   {1, 0, 5, 4, false},
	                      {0, 1, 5, 4, false}, {-1, 0, 2, 2, false}, {0, -1, 2, 2, false}};
	for (const Case& c : cases) {
		// A fresh handler for each case keeps an earlier refusal from counting against a later
		// one.
		ErrorHandler e;
		Ref<ImgSource> s = ImgSource::create(pixels.data(), 5, 4, c.left, c.top, c.width, c.height, e);
		EXPECT_EQ(e.ErrCode() == 0, c.fits) << c.left << "," << c.top << " " << c.width << "x" << c.height;
		EXPECT_EQ(s.empty(), !c.fits);
		if (!c.fits) {
			EXPECT_EQ(e.ErrMsg(), "Crop rectangle does not fit within image data.");
		}
	}
	EXPECT_TRUE(ImgSource::create(pixels.data(), 5, 4)->isCropSupported());
	EXPECT_FALSE(ImgSource::create(pixels.data(), 5, 4)->isRotateSupported());
}

TEST(ImgSource, ResetRecopiesAndGrowsWhenNeeded)
{
	auto small = Ramp(4);
	auto large = Ramp(9, 100);
	Ref<ImgSource> source = ImgSource::create(small.data(), 2, 2);
	// The new image needs 9 bytes where the first needed 4, so the source cannot simply reuse a
	// buffer of the old size.
	source->reset(large.data(), 3, 3);
	EXPECT_EQ(source->getWidth(), 3);
	ArrayRef<char> m = source->getMatrix();
	// Guards the read of m[8] below, whose value is 100 + 8. The matrix may be larger than the
	// image.
	ASSERT_GE(m.size(), 9);
	EXPECT_EQ(m[8], 108);
}

TEST(BitMatrixEx, DimensionsMustBePositive)
{
	for (auto size : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 2}}) {
		ErrorHandler e;
		BitMatrixEx m(size.first, size.second, e);
		EXPECT_EQ(e.ErrMsg(), "Both dimensions must be greater than 0");
	}
	ErrorHandler e;
	BitMatrixEx square(0, e);
	EXPECT_EQ(e.ErrCode(), -1);
}

TEST(BitMatrixEx, RegionsAndTheirErrors)
{
	struct Case
	{
		int left, top, width, height;
		const char* error; // nullptr: accepted
	};
	// In a 5 x 5 matrix, 4 + 2 = 6 passes the right or bottom edge.
	const Case cases[] = {
		{1, 1, 2, 3, nullptr},
		{-1, 0, 2, 2, "Left and top must be nonnegative"},
		{0, -1, 2, 2, "Left and top must be nonnegative"},
		{0, 0, 0, 2, "Height and width must be at least 1"},
		{0, 0, 2, 0, "Height and width must be at least 1"},
		{4, 0, 2, 2, "The region must fit inside the matrix"},
		{0, 4, 1, 2, "The region must fit inside the matrix"},
	};
	for (const Case& c : cases) {
		ErrorHandler e;
		Ref<BitMatrixEx> m(new BitMatrixEx(5, 5, e));
		m->setRegion(c.left, c.top, c.width, c.height, e);
		// Counts the set bits of the whole matrix, so bits set outside the region would show too.
		int black = 0;
		for (int y = 0; y < 5; ++y)
			for (int x = 0; x < 5; ++x)
				black += m->get(x, y);
		if (c.error) {
			EXPECT_EQ(e.ErrMsg(), c.error);
			EXPECT_EQ(black, 0) << "a refused region changes nothing";
		} else {
			EXPECT_EQ(e.ErrCode(), 0);
			EXPECT_EQ(black, c.width * c.height);
			// The accepted region covers columns 1 to 2 and rows 1 to 3. (2, 3) is its last corner
			// and (3, 1) lies just right of it; swapping x and y would fail both checks.
			EXPECT_TRUE(m->get(2, 3));
			EXPECT_FALSE(m->get(3, 1));
		}
	}
}

TEST(BitMatrixEx, FlipCopyRowsAndCorners)
{
	ErrorHandler e;
	Ref<BitMatrixEx> m(new BitMatrixEx(4, 3, e));
	EXPECT_TRUE(m->getTopLeftOnBit().empty());
	m->set(1, 1);
	m->set(3, 2);
	// Two flips cancel out. If the bit stayed on, the top left corner below would be (0, 0)
	// instead of (1, 1).
	m->flip(0, 0);
	m->flip(0, 0);
	ArrayRef<int> tl = m->getTopLeftOnBit();
	ArrayRef<int> br = m->getBottomRightOnBit();
	EXPECT_EQ(tl[0], 1);
	EXPECT_EQ(tl[1], 1);
	EXPECT_EQ(br[0], 3);
	EXPECT_EQ(br[1], 2);

	// Starts as 1 x 1, so copyOf has to take over the size of m as well as its bits.
	Ref<BitMatrixEx> copy(new BitMatrixEx(1, e));
	copy->copyOf(m, e);
	ASSERT_EQ(copy->getWidth(), 4);
	copy->flipAll();
	EXPECT_FALSE(copy->get(1, 1));
	EXPECT_TRUE(copy->get(0, 0));
	EXPECT_TRUE(m->get(1, 1)) << "the copy is independent";

	// An empty Ref is accepted, and a row is supplied. Only bit 1 of its 4 is set, so a search
	// from 2 finds nothing and returns the size, 4.
	Ref<BitArrayEx> row = m->getRow(1, Ref<BitArrayEx>());
	ASSERT_EQ(row->getSize(), 4);
	EXPECT_TRUE(row->get(1));
	EXPECT_EQ(row->getNextSet(0), 1);
	EXPECT_EQ(row->getNextSet(2), 4);
	EXPECT_EQ(row->getNextUnset(1), 2);
	EXPECT_TRUE(m->getRow(3, row).empty());

	// getRowBool fills one entry per column, so the array needs room for the matrix width.
	bool out[4];
	m->getRowBool(2, out);
	EXPECT_TRUE(out[3]);
	const bool in[4] = {true, false, true, false};
	m->setRowBool(0, in);
	EXPECT_TRUE(m->get(2, 0));
	m->clear();
	EXPECT_TRUE(m->getBottomRightOnBit().empty());
}
