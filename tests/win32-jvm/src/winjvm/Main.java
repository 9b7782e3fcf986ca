package winjvm;

/** The suite's entry: one group of cases a JVM, or a helper that a case starts in a JVM of its own. */
public final class Main {
  private Main() {}

  public static void main(String[] args) throws Exception {
    String group = args.length > 0 ? args[0] : "";
    Cases cases = new Cases();
    switch (group) {
      case "bad-input":
        BadInput.run(cases);
        break;
      case "print":
        PrintWitness.run(cases);
        break;
      case "windows":
        Windows.run(cases);
        break;
      case "loader":
        Loader.run(cases);
        break;
      case "crowd":
        Loader.crowd(cases);
        break;
      case "frame-host":
        Windows.host(args[1]);
        return;
      case "load-probe":
        Loader.probe();
        return;
      case "packaged-probe":
        Loader.packagedProbe(args[1]);
        return;
      case "lock-holder":
        Loader.holdLock(args[1], args[2]);
        return;
      default:
        System.err.println("usage: winjvm.Main bad-input|print|windows|loader|crowd");
        System.exit(2);
    }
    System.exit(cases.finish());
  }
}
