// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.ByteBuffer;
import java.util.Arrays;
import java.util.List;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class KXScannerTest {
    static final String SAMPLE_TEXT = "Hello from KXScanCode! This QR code was drawn by samples/MakeSample.cpp.";
    static KXScanner scanner;
    static byte[] sample;
    static int width, height;

    @BeforeAll
    static void open() throws Exception {
        BufferedImage image = ImageIO.read(new File(System.getProperty("kxscancode.sample")));
        width = image.getWidth();
        height = image.getHeight();
        sample = new byte[width * height];
        image.getRaster().getDataElements(0, 0, width, height, sample);
        scanner = new KXScanner();
    }

    @AfterAll
    static void close() { scanner.close(); }

    // The sample's rows rowStride bytes apart, the padding full of something else.
    static byte[] padded(int rowStride, int lastRow) {
        byte[] plane = new byte[(height - 1) * rowStride + lastRow];
        Arrays.fill(plane, (byte) 0xA5);
        for (int y = 0; y < height; ++y)
            System.arraycopy(sample, y * width, plane, y * rowStride, width);
        return plane;
    }

    @Test
    void sampleGivesItsCode() {
        List<KXCode> codes = scanner.scan(sample, width, height, width);
        assertEquals(1, codes.size());
        KXCode code = codes.get(0);
        assertEquals(SAMPLE_TEXT, code.text());
        assertEquals("QRCode", code.format());
        assertEquals("qrcode", code.codeClass());
        assertEquals("pipeline", code.step());
        assertEquals(0, code.region());
        assertEquals(8, code.corners().length);
        assertTrue(code.corners()[0] > 400 && code.corners()[0] < 900, code.toString());
        assertTrue(code.zoom() > 0);
    }

    // Camera rows are padded beyond the width; the last row may end at the width.
    @Test
    void paddedRowsGiveTheSameCodes() {
        List<KXCode> plain = scanner.scan(sample, width, height, width);
        for (int stride : new int[] {width + 1, width + 64, 2 * width})
            for (int lastRow : new int[] {width, stride}) {
                assertEquals(plain, scanner.scan(padded(stride, lastRow), width, height, stride), "stride " + stride);
                ByteBuffer direct = ByteBuffer.allocateDirect(padded(stride, lastRow).length + 7);
                direct.position(7);
                direct.slice().put(padded(stride, lastRow));
                assertEquals(plain, scanner.scan(direct, width, height, stride), "direct, stride " + stride);
            }
        assertEquals(plain, scanner.scan(ByteBuffer.wrap(padded(width + 32, width)), width, height, width + 32));
    }

    @Test
    void processGivesOneCodeWithoutASymbology() {
        List<KXCode> codes = scanner.scan(sample, width, height, width, false);
        assertEquals(1, codes.size());
        assertEquals(SAMPLE_TEXT, codes.get(0).text());
        assertNull(codes.get(0).format());
    }

    @Test
    void aFrameWithoutACodeIsEmpty() {
        byte[] blank = new byte[640 * 480];
        Arrays.fill(blank, (byte) 128);
        assertTrue(scanner.scan(blank, 640, 480, 640).isEmpty());
    }

    @Test
    void classifySaysTheSampleShowsACode() { assertEquals(0, scanner.classify(sample, width, height, width)); }

    @Test
    void planesThatDoNotFitAreRefused() {
        byte[] plane = new byte[100];
        assertThrows(IllegalArgumentException.class, () -> scanner.scan(plane, 10, 10, 9));
        assertThrows(IllegalArgumentException.class, () -> scanner.scan(plane, 10, 11, 10));
        assertThrows(IllegalArgumentException.class, () -> scanner.scan(plane, 0, 10, 10));
        assertThrows(IllegalArgumentException.class, () -> scanner.scan((byte[]) null, 10, 10, 10));
        assertThrows(IllegalArgumentException.class,
                     () -> scanner.scan(ByteBuffer.wrap(plane).asReadOnlyBuffer(), 10, 10, 10));
        assertThrows(IllegalArgumentException.class, () -> scanner.scan(ByteBuffer.allocateDirect(99), 10, 10, 10));
    }

    // The engine takes frames of at most 32768 pixels a side: its refusal carries its message.
    @Test
    void aFrameTheEngineRefusesThrowsItsMessage() {
        KXScanException e = assertThrows(KXScanException.class, () -> scanner.scan(new byte[40000], 40000, 1, 40000));
        assertEquals(-1, e.code());
        assertEquals("input framebuffer is Err.", e.engineMessage());
    }

    @Test
    void scannersShareOneEngine() {
        KXScanner other = new KXScanner();
        assertEquals(scanner.engineHandle(), other.engineHandle());
        other.close();
        other.close();
        assertThrows(IllegalStateException.class, () -> other.scan(sample, width, height, width));
        assertEquals(SAMPLE_TEXT, scanner.scan(sample, width, height, width).get(0).text());
        assertEquals(System.getProperty("kxscancode.version"), KXScanner.version());
    }

    @Test
    void textBytesAreKept() {
        byte[] bytes = scanner.scan(sample, width, height, width).get(0).bytes();
        assertArrayEquals(SAMPLE_TEXT.getBytes(java.nio.charset.StandardCharsets.UTF_8), bytes);
    }
}
