// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

/** One code of a frame, as the engine read it. */
public final class KXCode {
    private final byte[] text;
    private final byte[] bytes;
    private final String content;
    private final boolean eci;
    private final String format;
    private final int classId;
    private final String codeClass;
    private final String step;
    private final int region;
    private final float[] corners;
    private final float zoom;
    private final boolean tracked;
    private final boolean repeat;

    KXCode(byte[] text, byte[] bytes, String content, boolean eci, String format, int classId, String codeClass,
           String step, int region, float[] corners, float zoom, boolean tracked, boolean repeat) {
        this.text = text;
        this.bytes = bytes;
        this.content = content;
        this.eci = eci;
        this.format = format;
        this.classId = classId;
        this.codeClass = codeClass;
        this.step = step;
        this.region = region;
        this.corners = corners;
        this.zoom = zoom;
        this.tracked = tracked;
        this.repeat = repeat;
    }

    /** The text, as zxing-cpp renders the code's bytes in their character set. */
    public String text() { return new String(text, StandardCharsets.UTF_8); }
    /**
     * The bytes the code holds, as they are: a binary payload, or a text in its own character set
     * (Shift-JIS, ...); from the fixed pipeline (scan(..., false)) the text's UTF-8 bytes.
     */
    public byte[] bytes() { return bytes.clone(); }
    /** How the bytes read, zxing-cpp's hint: "text", "binary", "mixed", "gs1", "iso15434" or "unknown-eci". */
    public String content() { return content; }
    /** Whether the code named the character sets of its bytes (ECI). */
    public boolean eci() { return eci; }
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
    /** In a stream: the frame was read where the stream's codes were, without the detector. */
    public boolean tracked() { return tracked; }
    /** In a stream: the same code was read in the stream's previous frames. */
    public boolean repeat() { return repeat; }

    @Override
    public boolean equals(Object o) {
        if (!(o instanceof KXCode))
            return false;
        KXCode c = (KXCode) o;
        return Arrays.equals(text, c.text) && Arrays.equals(bytes, c.bytes) && content.equals(c.content) && eci == c.eci
            && String.valueOf(format).equals(String.valueOf(c.format)) && classId == c.classId && step.equals(c.step)
            && region == c.region && Arrays.equals(corners, c.corners) && Float.compare(zoom, c.zoom) == 0
            && tracked == c.tracked && repeat == c.repeat;
    }

    @Override
    public int hashCode() { return Arrays.hashCode(bytes) * 31 + Arrays.hashCode(corners); }

    @Override
    public String toString() {
        return format + " " + codeClass + " step=" + step + " corners=" + Arrays.toString(corners) + " text=" + text();
    }
}
