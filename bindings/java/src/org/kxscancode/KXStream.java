// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.awt.image.BufferedImage;
import java.nio.ByteBuffer;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A camera's stream of frames, for a preview loop (KXScanner.stream()): each frame is scanned as
 * the next of this stream, with every option of the extended scan. A frame first looks where the
 * stream's codes were, without the detector (KXCode.tracked()), and codes read in its last frames
 * say so (KXCode.repeat()). The first frame starts the stream afresh, so does the one after reset().
 *
 * The engine keeps at most 8 streams a process; a ninth drops the one used longest ago, whose next
 * frame then starts afresh. A stream's frames come from one thread at a time.
 */
public final class KXStream {
    private static final AtomicInteger ids = new AtomicInteger();

    private final KXScanner scanner;
    private final int id;
    private boolean reset = true;
    private boolean sceneChanged;

    KXStream(KXScanner scanner) {
        this.scanner = scanner;
        int next;
        do
            next = ids.incrementAndGet();
        while (next == 0); // 0 is no stream
        this.id = next;
    }

    /** The stream's id, unique in the process. */
    public int id() { return id; }

    /** Every code of the next frame, a Y plane as KXScanner.scan takes it. */
    public synchronized List<KXCode> scan(byte[] yPlane, int width, int height, int rowStride) {
        List<KXCode> codes = scanner.scanStream(yPlane, 0, yPlane == null ? -1 : yPlane.length, width, height, rowStride,
                                                id, reset, sceneChanged);
        reset = sceneChanged = false;
        return codes;
    }

    public synchronized List<KXCode> scan(ByteBuffer yPlane, int width, int height, int rowStride) {
        List<KXCode> codes = scanner.scanStream(yPlane, width, height, rowStride, id, reset, sceneChanged);
        reset = sceneChanged = false;
        return codes;
    }

    public List<KXCode> scan(BufferedImage picture) {
        return scan(Gray.of(picture), picture.getWidth(), picture.getHeight(), picture.getWidth());
    }

    /** The next frame starts the stream afresh. */
    public synchronized void reset() { reset = true; }

    /** The scene changed before the next frame (a cut, the camera switched): the detector runs on it. */
    public synchronized void sceneChanged() { sceneChanged = true; }
}
