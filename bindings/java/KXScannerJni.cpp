// SPDX-License-Identifier: Apache-2.0
// The native side of org.kxscancode.KXScanner: a Y plane's rows packed into a gray frame and
// scanned through the engine's C functions; results as KXCode objects, failures as exceptions.
#include "client/EngineCalls.h"
#include "client/FrameResult.h"
#include "client/InitFailure.h"

#include "KXHostPlatform.h"

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace kxtools;

namespace {

// Scans and classifies gray frames for Java: the plane's rows are copied into a packed vector, the
// engine is called under a CallWatch, and the outcome becomes a Java value or a pending exception.
// The engine handle travels as a jlong, given out by nativeOpen, turned back by HandleOf and ended
// by nativeClose. Both scan entries meet in Scan and differ only in how they reach the pixels. A
// pending exception does not unwind C++, so after a failure the code has to return before it goes
// on to other work.
KXScanCodeHandle HandleOf(jlong handle)
{
	return reinterpret_cast<KXScanCodeHandle>(static_cast<intptr_t>(handle));
}

// Only marks the exception as pending; the caller must still return. The signature string has to
// match a Java constructor taking an int and a String.
void ThrowScanException(JNIEnv* env, int32_t code, const std::string& message)
{
	jclass type = env->FindClass("org/kxscancode/KXScanException");
	// FindClass has left its own error pending, and Java sees that one instead.
	if (!type)
		return;
	jmethodID make = env->GetMethodID(type, "<init>", "(ILjava/lang/String;)V");
	jstring text = env->NewStringUTF(message.c_str());
	if (make && text)
		if (auto* error = static_cast<jthrowable>(env->NewObject(type, make, static_cast<jint>(code), text)))
			env->Throw(error);
}

// Rows of width bytes, rowStride apart, one after another.
std::vector<uint8_t> Packed(const uint8_t* plane, int width, int height, int rowStride)
{
	// The plane must hold (height - 1) * rowStride + width bytes, as the last row needs no
	// padding: 640 by 480 with stride 704 reads up to 337856 bytes.
	std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
	for (int y = 0; y < height; ++y)
		std::copy_n(plane + static_cast<size_t>(y) * static_cast<size_t>(rowStride), width,
		            gray.data() + size_t(y) * size_t(width));
	return gray;
}

// The same from a Java array, without pinning it.
std::vector<uint8_t> PackedArray(JNIEnv* env, jbyteArray plane, jint offset, int width, int height, int rowStride)
{
	std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
	// GetByteArrayRegion throws when a row lies outside the array. The check before each row ends
	// the loop then, leaving the vector partly filled, so callers test ExceptionCheck before using
	// it.
	for (int y = 0; y < height && !env->ExceptionCheck(); ++y)
		env->GetByteArrayRegion(plane, offset + y * rowStride, width,
		                        reinterpret_cast<jbyte*>(gray.data() + size_t(y) * size_t(width)));
	return gray;
}

// Payloads go over as byte[] because they may hold zero bytes or text in any encoding, which
// NewStringUTF cannot carry. Null means an out-of-memory error is pending.
jbyteArray ByteArray(JNIEnv* env, const std::string& bytes)
{
	jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
	if (array)
		env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
		                        reinterpret_cast<const jbyte*>(bytes.data()));
	return array;
}

// The arguments must keep the order and types of the constructor signature in Codes; variadic
// NewObject checks neither. Returns null with an exception pending when an array or the object
// cannot be made.
jobject CodeObject(JNIEnv* env, jclass type, jmethodID make, const FrameCodeOut& c, float zoom, bool tracked)
{
	jbyteArray text = ByteArray(env, c.text), bytes = ByteArray(env, c.bytes);
	jfloatArray corners = env->NewFloatArray(8);
	if (!text || !bytes || !corners)
		return nullptr;
	env->SetFloatArrayRegion(corners, 0, 8, c.corners);
	// An empty format reaches Java as null, not as an empty string.
	jstring format = c.format.empty() ? nullptr : env->NewStringUTF(c.format.c_str());
	return env->NewObject(type, make, text, bytes, env->NewStringUTF(ContentName(c.content).c_str()),
	                      static_cast<jboolean>(c.eci), format, static_cast<jint>(c.codeType),
	                      env->NewStringUTF(CodeTypeName(c.codeType).c_str()),
	                      env->NewStringUTF(StepName(c.step).c_str()), static_cast<jint>(c.region), corners, zoom,
	                      static_cast<jboolean>(tracked), static_cast<jboolean>(c.repeat));
}

jobjectArray Codes(JNIEnv* env, const std::vector<FrameCodeOut>& codes, float zoom, bool tracked)
{
	jclass type = env->FindClass("org/kxscancode/KXCode");
	if (!type)
		return nullptr;
	// Thirteen parameters, matched one for one by CodeObject's NewObject call: change the Java
	// constructor, this string and that call together.
	jmethodID make = env->GetMethodID(
		type, "<init>", "([B[BLjava/lang/String;ZLjava/lang/String;ILjava/lang/String;Ljava/lang/String;I[FFZZ)V");
	// A frame without codes gives an empty array; null is kept for a pending exception.
	jobjectArray out = make ? env->NewObjectArray(static_cast<jsize>(codes.size()), type, nullptr) : nullptr;
	for (size_t i = 0; out && i < codes.size(); ++i) {
		jobject code = CodeObject(env, type, make, codes[i], zoom, tracked);
		if (!code)
			return nullptr;
		env->SetObjectArrayElement(out, static_cast<jsize>(i), code);
		// The array now keeps the object alive, and local references otherwise last until the
		// native method returns, so a frame with many codes would pile them up.
		env->DeleteLocalRef(code);
	}
	return out;
}

// A stream's frame when streamId is not 0.
struct ScanArgs
{
	bool extended = true;
	StreamStep stream;
	bool streaming = false;
};

ScanArgs ArgsOf(jboolean extended, jint streamId, jboolean reset, jboolean sceneChanged)
{
	ScanArgs args;
	args.extended = extended;
	// With id 0, Scan passes no StreamStep at all, so reset and sceneChanged have no effect.
	args.streaming = streamId != 0;
	// A negative id is still a stream: -1 becomes 4294967295.
	args.stream.id = static_cast<uint32_t>(streamId);
	args.stream.reset = reset;
	args.stream.sceneChanged = sceneChanged;
	return args;
}

// Runs one frame and separates a refused call, which throws, from a completed one, whose codes are
// returned even when the return code is not 0.
jobjectArray Scan(JNIEnv* env, jlong handle, const std::vector<uint8_t>& gray, int width, int height,
                  const ScanArgs& args)
{
	FrameResult scan;
	bool refused = false;
	std::string lastError;
	{
		// The watch has to exist before the engine call and be read before this block ends, so its
		// answers are copied to the variables outside.
		CallWatch watch;
		scan = ScanFrame(HandleOf(handle), gray.data(), width, height,
		                 args.extended ? ScanMode::EveryCode : ScanMode::Process,
		                 args.streaming ? &args.stream : nullptr, Printed::Untouched);
		// A nonzero return alone is not a refusal; the watch must also report that the call did
		// not complete.
		refused = scan.ret != 0 && !watch.completed();
		lastError = watch.lastError();
	}
	if (refused) {
		ThrowScanException(env, scan.ret, lastError);
		return nullptr;
	}
	return Codes(env, CodesRead(scan), scan.code.zoomRatio, scan.tracked);
}

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_org_kxscancode_KXScanner_nativeVersion(JNIEnv* env, jclass)
{
	return env->NewStringUTF(KX_VERSION);
}

// Returns the handle as a jlong, or 0 with an exception pending. The result and failure text are
// held in opened, so they can still be reported after DeInit.
JNIEXPORT jlong JNICALL Java_org_kxscancode_KXScanner_nativeOpen(JNIEnv* env, jclass)
{
	const OpenedEngine opened = OpenEngine();
	if (opened.result == 0)
		return static_cast<jlong>(reinterpret_cast<intptr_t>(opened.handle));
	DeInit(opened.handle); // every Init is owed its DeInit
	ThrowScanException(env, opened.result, opened.failure);
	return 0;
}

JNIEXPORT void JNICALL Java_org_kxscancode_KXScanner_nativeClose(JNIEnv*, jclass, jlong handle)
{
	DeInit(HandleOf(handle));
}

JNIEXPORT void JNICALL Java_org_kxscancode_KXScanner_nativeSetVendorRoot(JNIEnv* env, jclass, jstring root)
{
	const char* chars = root ? env->GetStringUTFChars(root, nullptr) : nullptr;
	if (root && !chars)
		return; // out of memory, thrown
	// A null root is passed on as null. Otherwise chars is valid only until the release below.
	KXSetVendorRoot(chars);
	if (chars)
		env->ReleaseStringUTFChars(root, chars);
}

JNIEXPORT jstring JNICALL Java_org_kxscancode_KXScanner_nativeVendorRoot(JNIEnv* env, jclass)
{
	return env->NewStringUTF(CurrentVendorRoot().c_str());
}

JNIEXPORT jobjectArray JNICALL Java_org_kxscancode_KXScanner_nativeScanArray(JNIEnv* env, jclass, jlong handle,
                                                                             jbyteArray plane, jint offset, jint width,
                                                                             jint height, jint rowStride,
                                                                             jboolean extended, jint streamId,
                                                                             jboolean reset, jboolean sceneChanged)
{
	const std::vector<uint8_t> gray = PackedArray(env, plane, offset, width, height, rowStride);
	// A row outside the Java array has left an exception pending, so the partly filled frame never
	// reaches the engine.
	return env->ExceptionCheck()
	           ? nullptr
	           : Scan(env, handle, gray, width, height, ArgsOf(extended, streamId, reset, sceneChanged));
}

JNIEXPORT jobjectArray JNICALL Java_org_kxscancode_KXScanner_nativeScanBuffer(JNIEnv* env, jclass, jlong handle,
                                                                              jobject plane, jint offset, jint width,
                                                                              jint height, jint rowStride,
                                                                              jboolean extended, jint streamId,
                                                                              jboolean reset, jboolean sceneChanged)
{
	// Null for a buffer that is not direct, such as one wrapped around a Java array.
	const auto* base = static_cast<const uint8_t*>(env->GetDirectBufferAddress(plane));
	if (!base) {
		ThrowScanException(env, -1, "the buffer's memory cannot be reached");
		return nullptr;
	}
	// The address is the buffer's start whatever its position, so offset counts from there. JNI
	// checks no range on this path: offset, stride and size must already fit the buffer's
	// capacity.
	return Scan(env, handle, Packed(base + offset, width, height, rowStride), width, height,
	            ArgsOf(extended, streamId, reset, sceneChanged));
}

// Every nonzero return throws here, without the completed test Scan makes. The -1 returned beside
// a pending exception is not seen by Java.
JNIEXPORT jint JNICALL Java_org_kxscancode_KXScanner_nativeClassify(JNIEnv* env, jclass, jlong handle, jbyteArray plane,
                                                                    jint width, jint height, jint rowStride)
{
	const std::vector<uint8_t> gray = PackedArray(env, plane, 0, width, height, rowStride);
	if (env->ExceptionCheck())
		return -1;
	int32_t cls = -1, ret = -1;
	std::string lastError;
	{
		CallWatch watch;
		ret = GraphClassifyProcess(HandleOf(handle), gray.data(), width, height, 1, 1, &cls, nullptr);
		lastError = watch.lastError();
	}
	if (ret != 0)
		ThrowScanException(env, ret, lastError);
	return cls;
}

} // extern "C"
