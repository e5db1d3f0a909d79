// SPDX-License-Identifier: Apache-2.0
import java.awt.image.BufferedImage;
import java.io.File;
import javax.imageio.ImageIO;
import org.kxscancode.KXCode;
import org.kxscancode.KXScanner;

/** Prints every code of the pictures named on the command line, each given as a camera's Y plane. */
public class ScanPicture {
    public static void main(String[] args) throws Exception {
        try (KXScanner scanner = new KXScanner()) {
            for (String path : args) {
                BufferedImage picture = ImageIO.read(new File(path));
                BufferedImage gray = new BufferedImage(picture.getWidth(), picture.getHeight(), BufferedImage.TYPE_BYTE_GRAY);
                gray.getGraphics().drawImage(picture, 0, 0, null);
                byte[] y = (byte[]) gray.getRaster().getDataElements(0, 0, gray.getWidth(), gray.getHeight(), null);
                for (KXCode code : scanner.scan(y, gray.getWidth(), gray.getHeight(), gray.getWidth()))
                    System.out.println(path + ": " + code.format() + " " + code.text());
            }
        }
    }
}
