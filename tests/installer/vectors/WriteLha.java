// Test fixture: compresses each file with an LHA method (-lh1- or -lh5-) through the LHA library
// of the libjlha-java package, and writes for each FILE
//   FILE.METHOD.raw   the compressed stream alone
//   FILE.METHOD.lzh   an LHA archive holding that same stream, for a second reader to check
// Usage: java -cp /usr/share/java/jlha.jar WriteLha.java METHOD FILE...
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.util.Date;
import java.util.Properties;
import jp.gr.java_conf.dangan.util.lha.CRC16;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaHeader;
import jp.gr.java_conf.dangan.util.lha.LhaOutputStream;

public class WriteLha {
    public static void main(String[] args) throws Exception {
        String method = args[0];
        String tag = method.replace("-", "");
        for (int i = 1; i < args.length; ++i) {
            File file = new File(args[i]);
            byte[] data = Files.readAllBytes(file.toPath());

            ByteArrayOutputStream packed = new ByteArrayOutputStream();
            try (OutputStream encoder = CompressMethod.connectEncoder(packed, method, new Properties())) {
                encoder.write(data);
            }
            byte[] raw = packed.toByteArray();
            Files.write(new File(args[i] + "." + tag + ".raw").toPath(), raw);

            CRC16 crc = new CRC16();
            crc.update(data);
            LhaHeader header = new LhaHeader(file.getName(), new Date(file.lastModified()));
            header.setCompressMethod(method);
            header.setOriginalSize(data.length);
            header.setCompressedSize(raw.length);
            header.setCRC((int) crc.getValue());
            try (LhaOutputStream out = new LhaOutputStream(new FileOutputStream(args[i] + "." + tag + ".lzh"))) {
                out.putNextEntryAlreadyCompressed(header);
                out.write(raw);
                out.closeEntry();
            }
        }
    }
}
