// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import java.awt.image.BufferedImage;
import java.awt.image.Raster;

/** Pictures as the engine's 8-bit gray frames, made as kxscan and the Python package make them. */
final class Gray {
    private Gray() {}

    /** The picture's gray, one byte a pixel, rows one after another. */
    static byte[] of(BufferedImage image) {
        if (image == null)
            throw new IllegalArgumentException("no image");
        int width = image.getWidth(), height = image.getHeight();
        Raster raster = image.getRaster();
        int type = image.getType();
        if (type == BufferedImage.TYPE_BYTE_GRAY)
            return (byte[]) raster.getDataElements(0, 0, width, height, new byte[width * height]);
        byte[] gray = new byte[width * height];
        if (type == BufferedImage.TYPE_USHORT_GRAY) {
            short[] wide = (short[]) raster.getDataElements(0, 0, width, height, new short[width * height]);
            for (int i = 0; i < wide.length; ++i)
                gray[i] = (byte) (((wide[i] & 0xFFFF) + 128) / 257); // 16 bits to 8, as kxscan reads them
            return gray;
        }
        int[] row = new int[width];
        for (int y = 0; y < height; ++y) {
            image.getRGB(0, y, width, 1, row, 0, width);
            for (int x = 0; x < width; ++x)
                gray[y * width + x] = (byte) luma(row[x]);
        }
        return gray;
    }

    // OpenCV's cvtColor RGB to gray in its fixed point: 0.299 R + 0.587 G + 0.114 B; alpha ignored.
    static int luma(int argb) {
        int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        return (r * 4899 + g * 9617 + b * 1868 + 8192) >> 14;
    }
}
