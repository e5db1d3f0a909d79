// SPDX-License-Identifier: Apache-2.0
// The native side of org.kxscancode.KXScanner: a Y plane's rows packed into a gray frame and
// scanned through the engine's C functions; results as KXCode objects, failures as exceptions.
#include "client/EngineCalls.h"
#include "client/FrameResult.h"

#include <jni.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace kxtools;

namespace {

KXScanCodeHandle HandleOf(jlong handle)
{
	return reinterpret_cast<KXScanCodeHandle>(static_cast<intptr_t>(handle));
}

void ThrowScanException(JNIEnv* env, int32_t code, const std::string& message)
{
	jclass type = env->FindClass("org/kxscancode/KXScanException");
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
	std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
	for (int y = 0; y < height; ++y)
		std::copy_n(plane + static_cast<size_t>(y) * static_cast<size_t>(rowStride), width, gray.data() + size_t(y) * size_t(width));
	return gray;
}

// The same from a Java array, without pinning it.
std::vector<uint8_t> PackedArray(JNIEnv* env, jbyteArray plane, jint offset, int width, int height, int rowStride)
{
	std::vector<uint8_t> gray(static_cast<size_t>(width) * static_cast<size_t>(height));
	for (int y = 0; y < height && !env->ExceptionCheck(); ++y)
		env->GetByteArrayRegion(plane, offset + y * rowStride, width, reinterpret_cast<jbyte*>(gray.data() + size_t(y) * size_t(width)));
	return gray;
}

jobject CodeObject(JNIEnv* env, jclass type, jmethodID make, const FrameCodeOut& c, float zoom)
{
	jbyteArray bytes = env->NewByteArray(static_cast<jsize>(c.text.size()));
	jfloatArray corners = env->NewFloatArray(8);
	if (!bytes || !corners)
		return nullptr;
	env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(c.text.size()), reinterpret_cast<const jbyte*>(c.text.data()));
	env->SetFloatArrayRegion(corners, 0, 8, c.corners);
	jstring format = c.format.empty() ? nullptr : env->NewStringUTF(c.format.c_str());
	return env->NewObject(type, make, bytes, format, static_cast<jint>(c.codeType), env->NewStringUTF(CodeTypeName(c.codeType).c_str()),
	                      env->NewStringUTF(StepName(c.step).c_str()), static_cast<jint>(c.region), corners, zoom);
}

jobjectArray Codes(JNIEnv* env, const std::vector<FrameCodeOut>& codes, float zoom)
{
	jclass type = env->FindClass("org/kxscancode/KXCode");
	if (!type)
		return nullptr;
	jmethodID make = env->GetMethodID(type, "<init>", "([BLjava/lang/String;ILjava/lang/String;Ljava/lang/String;I[FF)V");
	jobjectArray out = make ? env->NewObjectArray(static_cast<jsize>(codes.size()), type, nullptr) : nullptr;
	for (size_t i = 0; out && i < codes.size(); ++i) {
		jobject code = CodeObject(env, type, make, codes[i], zoom);
		if (!code)
			return nullptr;
		env->SetObjectArrayElement(out, static_cast<jsize>(i), code);
		env->DeleteLocalRef(code);
	}
	return out;
}

jobjectArray Scan(JNIEnv* env, jlong handle, const std::vector<uint8_t>& gray, int width, int height, bool extended)
{
	FrameResult scan;
	bool refused = false;
	std::string lastError;
	{
		CallWatch watch;
		scan = ScanFrame(HandleOf(handle), gray.data(), width, height, extended ? ScanMode::EveryCode : ScanMode::Process,
		                 nullptr, Printed::Untouched);
		refused = scan.ret != 0 && !watch.completed();
		lastError = watch.lastError();
	}
	if (refused) {
		ThrowScanException(env, scan.ret, lastError);
		return nullptr;
	}
	return Codes(env, CodesRead(scan), scan.code.zoomRatio);
}

} // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_org_kxscancode_KXScanner_nativeVersion(JNIEnv* env, jclass)
{
	return env->NewStringUTF(KX_VERSION);
}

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

JNIEXPORT jobjectArray JNICALL Java_org_kxscancode_KXScanner_nativeScanArray(JNIEnv* env, jclass, jlong handle,
                                                                            jbyteArray plane, jint offset, jint width,
                                                                            jint height, jint rowStride, jboolean extended)
{
	const std::vector<uint8_t> gray = PackedArray(env, plane, offset, width, height, rowStride);
	return env->ExceptionCheck() ? nullptr : Scan(env, handle, gray, width, height, extended);
}

JNIEXPORT jobjectArray JNICALL Java_org_kxscancode_KXScanner_nativeScanBuffer(JNIEnv* env, jclass, jlong handle,
                                                                             jobject plane, jint offset, jint width,
                                                                             jint height, jint rowStride, jboolean extended)
{
	const auto* base = static_cast<const uint8_t*>(env->GetDirectBufferAddress(plane));
	if (!base) {
		ThrowScanException(env, -1, "the buffer's memory cannot be reached");
		return nullptr;
	}
	return Scan(env, handle, Packed(base + offset, width, height, rowStride), width, height, extended);
}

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
