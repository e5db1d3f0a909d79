// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Properties;

/**
 * The KXScanCode engine for a camera frame's Y plane (the first plane of an Android YUV_420_888
 * image: one byte a pixel, rows rowStride bytes apart, the last row possibly no longer than the
 * width), or a picture. The constructor opens the engine (Init), close() closes it (DeInit).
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
 * once and go with the last close. Calls from several threads are serialised by the engine.
 *
 * The native library libkxscancode_jni.so is loaded from the path the system property
 * kxscancode.library names; else from beside this jar (the build tree) or where an install puts it
 * beside the jar's folder (PREFIX/lib/jni for PREFIX/share/java/kxscancode.jar); else by
 * System.loadLibrary (an app's jniLibs, java.library.path). The models folder (the vendor root:
 * lib64/libPmNNAdapter.so and etc/KXscanCode/*.bin) is the one beside the engine's library, or
 * KX_VENDOR_ROOT, or the system property kxscancode.vendorRoot, or what setVendorRoot chose.
 */
public final class KXScanner implements AutoCloseable {
    static {
        loadNative();
        String root = System.getProperty("kxscancode.vendorRoot");
        if (root != null)
            nativeSetVendorRoot(root);
    }

    private static void loadNative() {
        String path = System.getProperty("kxscancode.library");
        if (path != null) {
            System.load(new File(path).getAbsolutePath());
            return;
        }
        for (File candidate : besideTheJar())
            if (candidate.isFile()) {
                System.load(candidate.getAbsolutePath());
                return;
            }
        System.loadLibrary("kxscancode_jni");
    }

    // Where the build and an install put the library, from the folder of the jar this class is in.
    private static List<File> besideTheJar() {
        try {
            File jar = new File(KXScanner.class.getProtectionDomain().getCodeSource().getLocation().toURI());
            File folder = jar.isDirectory() ? jar : jar.getParentFile();
            Properties installed = new Properties();
            try (InputStream in = KXScanner.class.getResourceAsStream("native.properties")) {
                if (in != null)
                    installed.load(in);
            }
            String name = System.mapLibraryName("kxscancode_jni");
            String relative = installed.getProperty("installed", "");
            return Arrays.asList(new File(folder, name), new File(folder, relative));
        } catch (IOException | RuntimeException | java.net.URISyntaxException e) {
            return Collections.emptyList(); // no file of its own (an app's classes): System.loadLibrary
        }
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

    /**
     * Chooses the models folder (the vendor root, holding lib64/libPmNNAdapter.so and
     * etc/KXscanCode/*.bin) for the engine's next opening; null goes back to KX_VENDOR_ROOT and the
     * folder beside the library. An engine already open keeps its models until its last close.
     */
    public static void setVendorRoot(File folder) {
        nativeSetVendorRoot(folder == null ? null : folder.getAbsolutePath());
    }

    /** The models folder the engine's next opening reads. */
    public static String vendorRoot() { return nativeVendorRoot(); }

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
        return codes(nativeScanArray(liveHandle(), yPlane, 0, width, height, rowStride, extended, 0, false, false));
    }

    /** The same from a ByteBuffer (direct, as cameras give them, or one with an array), from its position. */
    public List<KXCode> scan(ByteBuffer yPlane, int width, int height, int rowStride) {
        return scan(yPlane, width, height, rowStride, true);
    }

    public List<KXCode> scan(ByteBuffer yPlane, int width, int height, int rowStride, boolean extended) {
        checkPlane(yPlane == null ? -1 : yPlane.remaining(), width, height, rowStride);
        if (yPlane.isDirect())
            return codes(nativeScanBuffer(liveHandle(), yPlane, yPlane.position(), width, height, rowStride, extended, 0,
                                          false, false));
        if (!yPlane.hasArray())
            throw new IllegalArgumentException("the buffer is neither direct nor backed by an accessible array");
        return codes(nativeScanArray(liveHandle(), yPlane.array(), yPlane.arrayOffset() + yPlane.position(), width, height,
                                     rowStride, extended, 0, false, false));
    }

    /**
     * Every code of a picture (any type: gray, 16-bit gray, RGB, ARGB, indexed, ...), its colours
     * made gray as kxscan and the Python package make them.
     */
    public List<KXCode> scan(BufferedImage picture) {
        return scan(picture, true);
    }

    public List<KXCode> scan(BufferedImage picture, boolean extended) {
        byte[] gray = Gray.of(picture);
        return scan(gray, picture.getWidth(), picture.getHeight(), picture.getWidth(), extended);
    }

    /** A new stream of frames on this engine, for a camera's preview loop. */
    public KXStream stream() {
        check();
        return new KXStream(this);
    }

    List<KXCode> scanStream(byte[] yPlane, int offset, int available, int width, int height, int rowStride,
                            int streamId, boolean reset, boolean sceneChanged) {
        checkPlane(yPlane == null ? -1 : available, width, height, rowStride);
        return codes(nativeScanArray(liveHandle(), yPlane, offset, width, height, rowStride, true, streamId, reset,
                                     sceneChanged));
    }

    List<KXCode> scanStream(ByteBuffer yPlane, int width, int height, int rowStride, int streamId, boolean reset,
                            boolean sceneChanged) {
        checkPlane(yPlane == null ? -1 : yPlane.remaining(), width, height, rowStride);
        if (yPlane.isDirect())
            return codes(nativeScanBuffer(liveHandle(), yPlane, yPlane.position(), width, height, rowStride, true,
                                          streamId, reset, sceneChanged));
        if (!yPlane.hasArray())
            throw new IllegalArgumentException("the buffer is neither direct nor backed by an accessible array");
        return scanStream(yPlane.array(), yPlane.arrayOffset() + yPlane.position(), yPlane.remaining(), width, height,
                          rowStride, streamId, reset, sceneChanged);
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

    void check() {
        if (!open)
            throw new IllegalStateException("the scanner is closed");
    }

    // The last row needs only the width: planes often end there.
    static void checkPlane(long available, int width, int height, int rowStride) {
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
    private static native void nativeSetVendorRoot(String root);
    private static native String nativeVendorRoot();
    // streamId 0: no stream.
    private static native KXCode[] nativeScanArray(long handle, byte[] plane, int offset, int width, int height,
                                                   int rowStride, boolean extended, int streamId, boolean reset,
                                                   boolean sceneChanged);
    private static native KXCode[] nativeScanBuffer(long handle, ByteBuffer plane, int offset, int width, int height,
                                                    int rowStride, boolean extended, int streamId, boolean reset,
                                                    boolean sceneChanged);
    private static native int nativeClassify(long handle, byte[] plane, int width, int height, int rowStride);
}
