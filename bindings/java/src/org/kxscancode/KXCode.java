// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/** One code of a frame, as the engine read it. */
public final class KXCode {
    private final byte[] bytes;
    private final String format;
    private final int classId;
    private final String codeClass;
    private final String step;
    private final int region;
    private final float[] corners;
    private final float zoom;

    KXCode(byte[] bytes, String format, int classId, String codeClass, String step, int region, float[] corners,
           float zoom) {
        this.bytes = bytes;
        this.format = format;
        this.classId = classId;
        this.codeClass = codeClass;
        this.step = step;
        this.region = region;
        this.corners = corners;
        this.zoom = zoom;
    }

    /** The text, its bytes read as UTF-8 (malformed ones replaced). */
    public String text() { return new String(bytes, StandardCharsets.UTF_8); }
    /** The text's bytes as the code holds them. */
    public byte[] bytes() { return bytes.clone(); }
    /** The symbology as zxing-cpp names it ("QRCode", "DataMatrix", ...); null from Process, which does not say. */
    public String format() { return format; }
    /** The class of the region it was read in ("qrcode", "othercode", ...). */
    public String codeClass() { return codeClass; }
    public int classId() { return classId; }
    /** What read it: "pipeline", "unrectified", "whole-frame", ... */
    public String step() { return step; }
    /** The detector region it was read in: 0 the one Process reports, -1 the whole frame. */
    public int region() { return region; }
    /**
     * x, y of its four corners in frame pixels: the symbol's top-left, top-right, bottom-right and
     * bottom-left (from Process, region 0's crop box).
     */
    public float[] corners() { return corners.clone(); }
    /** The camera zoom the engine recommends for the next frames. */
    public float zoom() { return zoom; }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof KXCode))
            return false;
        KXCode c = (KXCode) o;
        return Arrays.equals(bytes, c.bytes) && String.valueOf(format).equals(String.valueOf(c.format))
            && classId == c.classId && step.equals(c.step) && region == c.region && Arrays.equals(corners, c.corners)
            && Float.compare(zoom, c.zoom) == 0;
    }

    @Override
    public int hashCode() { return Arrays.hashCode(bytes) * 31 + Arrays.hashCode(corners); }

    @Override
    public String toString() {
        return format + " " + codeClass + " step=" + step + " corners=" + Arrays.toString(corners) + " text=" + text();
    }
}
