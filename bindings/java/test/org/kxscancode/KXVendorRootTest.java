// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** The models-folder setting; in a JVM of its own, since it applies when the engine opens. */
class KXVendorRootTest {
    @Test
    void theChosenFolderIsTheOneTheEngineOpensFrom(@TempDir Path empty) {
        String usual = KXScanner.vendorRoot();
        KXScanner.setVendorRoot(empty.toFile());
        assertEquals(empty.toFile().getAbsolutePath(), KXScanner.vendorRoot());
        KXScanException e = assertThrows(KXScanException.class, KXScanner::new);
        assertTrue(e.engineMessage().contains("with the vendor root " + empty.toFile().getAbsolutePath()),
                   e.engineMessage());

        KXScanner.setVendorRoot(null);
        assertEquals(usual, KXScanner.vendorRoot());
        KXScanner.setVendorRoot(new File(usual));
        try (KXScanner scanner = new KXScanner()) {
            assertTrue(scanner.engineHandle() != 0);
        }
    }
}
