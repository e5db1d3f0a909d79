// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.File;
import java.net.URL;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.jar.JarFile;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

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

    // The sample drawn into a picture of each type, as an app's decoder gives them.
    static BufferedImage sampleAs(int type) {
        BufferedImage gray = new BufferedImage(width, height, BufferedImage.TYPE_BYTE_GRAY);
        gray.getRaster().setDataElements(0, 0, width, height, sample);
        if (type == BufferedImage.TYPE_BYTE_GRAY)
            return gray;
        BufferedImage out = new BufferedImage(width, height, type);
        if (type == BufferedImage.TYPE_USHORT_GRAY) {
            short[] wide = new short[width * height];
            for (int i = 0; i < wide.length; ++i)
                wide[i] = (short) ((sample[i] & 0xFF) * 257);
            out.getRaster().setDataElements(0, 0, width, height, wide);
            return out;
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int v = sample[y * width + x] & 0xFF;
                out.setRGB(x, y, 0xFF000000 | v << 16 | v << 8 | v);
            }
        return out;
    }

    @ParameterizedTest
    @ValueSource(ints = {BufferedImage.TYPE_BYTE_GRAY, BufferedImage.TYPE_USHORT_GRAY, BufferedImage.TYPE_INT_RGB,
                         BufferedImage.TYPE_INT_ARGB, BufferedImage.TYPE_3BYTE_BGR, BufferedImage.TYPE_4BYTE_ABGR})
    void picturesOfEveryTypeGiveTheCodeOfTheirYPlane(int type) {
        assertEquals(scanner.scan(sample, width, height, width), scanner.scan(sampleAs(type)), "type " + type);
    }

    // A palette's few grays change the picture, not what it shows.
    @Test
    void indexedPicturesAreReadThroughTheirColours() {
        assertEquals(SAMPLE_TEXT, scanner.scan(sampleAs(BufferedImage.TYPE_BYTE_INDEXED)).get(0).text());
    }

    @Test
    void colourBecomesGrayAsOpenCvMakesIt() {
        // cvtColor's RGB to gray of pure red, green, blue, white and a mixed colour.
        assertEquals(76, Gray.luma(0xFF0000));
        assertEquals(150, Gray.luma(0x00FF00));
        assertEquals(29, Gray.luma(0x0000FF));
        assertEquals(255, Gray.luma(0x80FFFFFF));
        assertEquals(107, Gray.luma(0x2080C0));
    }

    @Test
    void aStreamTracksItsCodesAndTellsRepeats() {
        KXStream stream = scanner.stream();
        KXCode first = stream.scan(sample, width, height, width).get(0), second = stream.scan(sampleAs(1)).get(0);
        assertEquals(SAMPLE_TEXT, second.text());
        assertTrue(!first.tracked() && !first.repeat(), first.toString());
        assertTrue(second.tracked() && second.repeat(), second.toString());
        stream.reset();
        assertTrue(!stream.scan(sample, width, height, width).get(0).repeat());
        stream.sceneChanged();
        assertTrue(!stream.scan(ByteBuffer.wrap(sample), width, height, width).get(0).tracked());
        assertTrue(scanner.stream().id() != stream.id());
        assertTrue(!scanner.scan(sample, width, height, width).get(0).tracked());
    }

    static Path pictures(Path folder) throws Exception {
        Process maker = new ProcessBuilder(System.getProperty("kxscancode.symbolPictures"), folder.toString())
                            .inheritIO().start();
        assertEquals(0, maker.waitFor());
        return folder;
    }

    @Test
    void binaryPayloadsAndShiftJisKeepTheirBytes(@TempDir Path folder) throws Exception {
        Path made = pictures(folder);
        KXCode binary = scanner.scan(ImageIO.read(made.resolve("binary.png").toFile())).get(0);
        assertArrayEquals(new byte[] {(byte) 0xff, (byte) 0xfe, 0, 1, 'b', 'i', 'n', 'a', 'r', 'y'}, binary.bytes());
        assertEquals("\u00ff\u00fe\u0000\u0001binary", binary.text());
        assertEquals("binary", binary.content());
        assertTrue(binary.eci());
        KXCode japanese = scanner.scan(ImageIO.read(made.resolve("shift-jis.png").toFile())).get(0);
        assertEquals("\u3042\u3044\u3046", japanese.text());
        assertArrayEquals("\u3042\u3044\u3046".getBytes("Shift_JIS"), japanese.bytes());
        assertEquals("text", japanese.content());
    }

    @Test
    void theJarNamesItsModule() throws Exception {
        URL jar = KXScanner.class.getProtectionDomain().getCodeSource().getLocation();
        try (JarFile file = new JarFile(new File(jar.toURI()))) {
            assertEquals("org.kxscancode", file.getManifest().getMainAttributes().getValue("Automatic-Module-Name"));
            assertEquals(KXScanner.version(), file.getManifest().getMainAttributes().getValue("Implementation-Version"));
        }
        assertTrue(Files.exists(Paths.get(jar.toURI()).resolveSibling(System.mapLibraryName("kxscancode_jni"))),
                   "the test loads the library from beside the jar");
    }
}
