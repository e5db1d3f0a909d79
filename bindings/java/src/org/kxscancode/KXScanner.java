// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * The KXScanCode engine for a camera frame's Y plane (the first plane of an Android YUV_420_888
 * image: one byte a pixel, rows rowStride bytes apart, the last row possibly no longer than the
 * width). The constructor opens the engine (Init), close() closes it (DeInit).
 *
 * <pre>
 * try (KXScanner scanner = new KXScanner()) {
 *     Image.Plane y = image.getPlanes()[0];
 *     for (KXCode code : scanner.scan(y.getBuffer(), image.getWidth(), image.getHeight(), y.getRowStride()))
 *         show(code.text());
 * }
 * </pre>
 *
 * Every scanner of a process is the same engine: the handle is the same, the models are loaded
 * once and go with the last close. Calls from several threads are serialised by the engine. The
 * native library is libkxscancode_jni.so, loaded by System.loadLibrary, or from the path the
 * system property kxscancode.library names.
 */
public final class KXScanner implements AutoCloseable {
    static {
        String path = System.getProperty("kxscancode.library");
        if (path != null)
            System.load(new java.io.File(path).getAbsolutePath());
        else
            System.loadLibrary("kxscancode_jni");
    }

    private long handle;
    private boolean open;

    /** Opens the engine; throws KXScanException, naming the vendor root it looked in, when Init fails. */
    public KXScanner() {
        handle = nativeOpen();
        open = true;
    }

    /** The version of the library this binding was built with. */
    public static String version() { return nativeVersion(); }

    /** The engine handle: the same for every scanner of the process. */
    public synchronized long engineHandle() {
        check();
        return handle;
    }

    /** Every code of the frame, read with every option of the extended scan; empty when there is none. */
    public List<KXCode> scan(byte[] yPlane, int width, int height, int rowStride) {
        return scan(yPlane, width, height, rowStride, true);
    }

    /** As scan, with extended false for the fixed pipeline alone (Process: one code, texts up to 1000 bytes). */
    public List<KXCode> scan(byte[] yPlane, int width, int height, int rowStride, boolean extended) {
        checkPlane(yPlane == null ? -1 : yPlane.length, width, height, rowStride);
        return codes(nativeScanArray(liveHandle(), yPlane, 0, width, height, rowStride, extended));
    }

    /** The same from a ByteBuffer (direct, as cameras give them, or one with an array), from its position. */
    public List<KXCode> scan(ByteBuffer yPlane, int width, int height, int rowStride) {
        return scan(yPlane, width, height, rowStride, true);
    }

    public List<KXCode> scan(ByteBuffer yPlane, int width, int height, int rowStride, boolean extended) {
        checkPlane(yPlane == null ? -1 : yPlane.remaining(), width, height, rowStride);
        if (yPlane.isDirect())
            return codes(nativeScanBuffer(liveHandle(), yPlane, yPlane.position(), width, height, rowStride, extended));
        if (!yPlane.hasArray())
            throw new IllegalArgumentException("the buffer is neither direct nor backed by an accessible array");
        return codes(nativeScanArray(liveHandle(), yPlane.array(), yPlane.arrayOffset() + yPlane.position(), width, height,
                                     rowStride, extended));
    }

    /** The class GraphClassifyProcess gives the whole picture: 0 when it shows a code, 1 when not. */
    public int classify(byte[] yPlane, int width, int height, int rowStride) {
        checkPlane(yPlane == null ? -1 : yPlane.length, width, height, rowStride);
        return nativeClassify(liveHandle(), yPlane, width, height, rowStride);
    }

    /** DeInit; closing twice is harmless. */
    @Override
    public synchronized void close() {
        if (open) {
            open = false;
            nativeClose(handle);
        }
    }

    private synchronized long liveHandle() {
        check();
        return handle;
    }

    private void check() {
        if (!open)
            throw new IllegalStateException("the scanner is closed");
    }

    // The last row needs only the width: planes often end there.
    private static void checkPlane(long available, int width, int height, int rowStride) {
        if (available < 0)
            throw new IllegalArgumentException("no Y plane");
        if (width <= 0 || height <= 0)
            throw new IllegalArgumentException("width and height must be positive, not " + width + " x " + height);
        if (rowStride < width)
            throw new IllegalArgumentException("the row stride " + rowStride + " is less than the width " + width);
        long needed = (long) (height - 1) * rowStride + width;
        if (available < needed)
            throw new IllegalArgumentException("the Y plane holds " + available + " bytes; " + width + " x " + height
                                               + " with row stride " + rowStride + " needs " + needed);
    }

    private static List<KXCode> codes(KXCode[] found) {
        return found.length == 0 ? Collections.<KXCode>emptyList() : Collections.unmodifiableList(Arrays.asList(found));
    }

    private static native String nativeVersion();
    private static native long nativeOpen();
    private static native void nativeClose(long handle);
    private static native KXCode[] nativeScanArray(long handle, byte[] plane, int offset, int width, int height,
                                                   int rowStride, boolean extended);
    private static native KXCode[] nativeScanBuffer(long handle, ByteBuffer plane, int offset, int width, int height,
                                                    int rowStride, boolean extended);
    private static native int nativeClassify(long handle, byte[] plane, int width, int height, int rowStride);
}
