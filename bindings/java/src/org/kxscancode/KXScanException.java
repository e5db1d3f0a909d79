// SPDX-License-Identifier: Apache-2.0
package org.kxscancode;

/** A call the engine failed: its return code and the last error it logged. */
public class KXScanException extends RuntimeException {
    private static final long serialVersionUID = 1L;
    private final int code;
    private final String engineMessage;

    public KXScanException(int code, String engineMessage) {
        super(engineMessage + " (return code " + code + ")");
        this.code = code;
        this.engineMessage = engineMessage;
    }

    public int code() { return code; }
    public String engineMessage() { return engineMessage; }
}
