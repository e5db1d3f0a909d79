/* SPDX-License-Identifier: Apache-2.0 */
/* Built as C99 and as C11, pedantic, every warning an error, and linked against the library: the
 * public headers are plain C, and the cancel flag is the library's one byte in both. */
#include <KXScanCode.h>
#include <KXHostPlatform.h>
#include <KXScanCodeDiag.h>

int main(void)
{
	KXScanOptions options = {0};
	options.size = sizeof options;
	g_cancelRun = 1;
	g_cancelRun = 0;
	/* Not run: linking proves the symbols are the library's. */
	return ProcessExtended(0, 0, 0, 0, 1, 1, 0, 0, &options, 0) == -1 && sizeof g_cancelRun == 1 ? 0 : 1;
}
