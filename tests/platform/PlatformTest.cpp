// SPDX-License-Identifier: Apache-2.0
#include "platform/Properties.h"
#include "platform/SecureCopy.h"
#include "platform/VendorRoot.h"

#include "KXHostPlatform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {
// Sets an environment variable for one scope.
class ScopedEnv
{
public:
	ScopedEnv(const char* name, const std::string& value) : name_(name)
	{
		// Copied into old_ before setenv runs, since the pointer from getenv may no longer be
		// valid once the variable changes.
		const char* old = getenv(name);
		had_ = old != nullptr;
		if (had_)
			old_ = old;
		setenv(name, value.c_str(), 1);
	}
	~ScopedEnv()
	{
		// A variable that was unset before is removed again, not left behind as an empty string.
		if (had_)
			setenv(name_, old_.c_str(), 1);
		else
			unsetenv(name_);
	}

private:
	// Only the pointer is kept, so the name must outlive the object; the string literals passed
	// here do.
	const char* name_;
	bool had_ = false;
	std::string old_;
};
} // namespace

TEST(Platform, PropertiesFromFile)
{
	kxtest::TempDir dir;
	// One file covers a comment, a repeated key, blanks around key and value, a line without an
	// equals sign and a value of 200 characters.
	std::string path = dir.write("build.prop", "# comment\nro.a=1\n  ro.b =  hello world \nro.a=2\nbroken line\n"
	                                           "ro.long="
	                                               + std::string(200, 'z') + "\n");
	ScopedEnv env("KX_PROPERTIES_FILE", path);
	char value[kx::platform::PROP_VALUE_MAX];
	// The later of the two ro.a lines wins, and the return value is the length of the text stored.
	EXPECT_EQ(kx::platform::PropertyGet("ro.a", value), 1);
	EXPECT_STREQ(value, "2");
	EXPECT_EQ(kx::platform::PropertyGet("ro.b", value), 11);
	EXPECT_STREQ(value, "hello world");
	// The long value is cut so that its terminating zero still fits the buffer.
	EXPECT_EQ(kx::platform::PropertyGet("ro.long", value), kx::platform::PROP_VALUE_MAX - 1);
	// The preset "0" shows that a missing key leaves the caller's buffer as it was, so a default
	// can be put there beforehand.
	strcpy(value, "0");
	EXPECT_EQ(kx::platform::PropertyGet("ro.missing", value), 0);
	EXPECT_STREQ(value, "0");
}

TEST(Platform, PropertiesWithoutFile)
{
	ScopedEnv env("KX_PROPERTIES_FILE", "/nonexistent/props");
	char value[kx::platform::PROP_VALUE_MAX] = "0";
	EXPECT_EQ(kx::platform::PropertyGet("ro.a", value), 0);
}

TEST(Platform, BoundedCopy)
{
	struct Case
	{
		size_t destMax, count;
		bool nullSrc;
		int expected;
		bool zeroFilled;
	};
	const Case cases[] = {
		{8, 8, false, 0, false}, {8, 3, false, 0, false}, {8, 0, false, 0, false},
		{8, 9, false, -1, true}, {8, 4, true, -1, true},
	};
	const char src[] = "abcdefghijk";
	for (const auto& c : cases) {
		// Four bytes more than the largest destMax, so bytes 8 to 11 show a write past the end.
		char dest[12];
		memset(dest, 'Z', sizeof(dest));
		int r = kx::memcpy_s(dest, c.destMax, c.nullSrc ? nullptr : src, c.count);
		EXPECT_EQ(r != 0, c.expected != 0) << c.destMax << " " << c.count;
		// A refused copy clears the whole destination: 9 bytes into 8 leaves eight zeros, not the
		// first eight letters.
		if (c.zeroFilled) {
			for (size_t i = 0; i < c.destMax; ++i)
				EXPECT_EQ(dest[i], 0);
		} else {
			EXPECT_EQ(memcmp(dest, src, c.count), 0);
			// A shorter copy leaves the rest alone: with count 3, bytes 3 to 7 keep their 'Z'.
			for (size_t i = c.count; i < c.destMax; ++i)
				EXPECT_EQ(dest[i], 'Z');
		}
		for (size_t i = c.destMax; i < sizeof(dest); ++i)
			EXPECT_EQ(dest[i], 'Z') << "wrote past the destination";
	}
	EXPECT_NE(kx::memcpy_s(nullptr, 8, src, 4), 0);
}

TEST(Platform, VendorRoot)
{
	{
		ScopedEnv env("KX_VENDOR_ROOT", "/tmp/vendor-x");
		EXPECT_EQ(kx::platform::VendorRoot(), "/tmp/vendor-x");
		EXPECT_EQ(kx::platform::VendorPath("/lib64/libPmNNAdapter.so"), "/tmp/vendor-x/lib64/libPmNNAdapter.so");
	}
	// An empty value counts as unset, so the default root applies.
	ScopedEnv empty("KX_VENDOR_ROOT", "");
	// Beside the program, named as it was started (a relative path when it was started so).
	EXPECT_EQ(std::filesystem::absolute(kx::platform::VendorRoot()).string(), KX_VENDOR_ROOT_DEFAULT_FOR_TESTS);
}

// A host program's choice holds over the environment until it is taken back.
TEST(Platform, ChosenVendorRoot)
{
	ScopedEnv env("KX_VENDOR_ROOT", "/tmp/vendor-x");
	KXSetVendorRoot("/opt/models");
	EXPECT_EQ(kx::platform::VendorRoot(), "/opt/models");
	char buffer[64] = {};
	EXPECT_EQ(KXGetVendorRoot(buffer, sizeof buffer), strlen("/opt/models"));
	EXPECT_STREQ(buffer, "/opt/models");
	KXSetVendorRoot("");
	EXPECT_EQ(kx::platform::VendorRoot(), "/tmp/vendor-x");
	// Chosen again so that null, like the empty string above, has a choice to take back.
	KXSetVendorRoot("/opt/models");
	KXSetVendorRoot(nullptr);
	EXPECT_EQ(kx::platform::VendorRoot(), "/tmp/vendor-x");
}

// The public lookup is the same one, and never writes a cut path.
TEST(Platform, VendorRootThroughTheHostHeader)
{
	ScopedEnv env("KX_VENDOR_ROOT", "/tmp/vendor-x");
	const size_t len = std::strlen("/tmp/vendor-x");
	char buf[32];
	std::memset(buf, 'Z', sizeof buf);
	EXPECT_EQ(KXGetVendorRoot(buf, sizeof buf), len);
	EXPECT_STREQ(buf, "/tmp/vendor-x");
	std::memset(buf, 'Z', sizeof buf);
	EXPECT_EQ(KXGetVendorRoot(buf, len), len); // no room for the zero
	EXPECT_EQ(buf[0], 'Z');
	EXPECT_EQ(KXGetVendorRoot(nullptr, 0), len);
	ScopedEnv unset("KX_VENDOR_ROOT", "");
	// A null buffer of size 0 asks for the length alone; the added one makes room for the
	// terminating zero.
	std::string root(KXGetVendorRoot(nullptr, 0) + 1, '\0');
	KXGetVendorRoot(root.data(), root.size());
	EXPECT_EQ(std::filesystem::absolute(root.c_str()).string(), KX_VENDOR_ROOT_DEFAULT_FOR_TESTS);
}
